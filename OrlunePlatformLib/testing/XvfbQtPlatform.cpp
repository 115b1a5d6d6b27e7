#include "XvfbQtPlatform.h"

#include <cstdlib>

namespace orlune::test {

bool XvfbQtPlatform::Start(const std::vector<std::string>& screens, int timeoutMs) {
    if (!m_server.Start(screens, timeoutMs)) {
        UseOffscreen(m_server.Error());
        return false;
    }
    setenv("DISPLAY", m_server.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    m_strWhy.clear();
    return true;
}

void XvfbQtPlatform::UseOffscreen(const std::string& why) {
    m_strWhy = why.empty() ? std::string("no X server") : why;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace orlune::test
