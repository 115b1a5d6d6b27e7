#pragma once

#include <string>
#include <vector>

#include "XvfbServer.h"

namespace orlune::test {

// The display of a Qt test program: a private Xvfb server on Qt's xcb
// platform, or Qt's offscreen platform when there is none. Made (and
// started) before the QApplication, so that Qt reads the platform it sets;
// destroyed after the application, since the windows need their server.
class XvfbQtPlatform {
public:
    // Starts the server with one X screen per entry, points DISPLAY at it
    // and picks the xcb platform. Without a server it picks the offscreen
    // platform and returns false, with the reason in Why().
    bool Start(const std::vector<std::string>& screens, int timeoutMs = 30000);
    // A later step the tests need (a window manager...) failed: the
    // offscreen platform after all, with why as the reason.
    void UseOffscreen(const std::string& why);

    // Empty while the tests run on the X server.
    const std::string& Why() const { return m_strWhy; }
    // ":<number>" of the running server.
    const std::string& Name() const { return m_server.Name(); }

private:
    XvfbServer m_server;
    std::string m_strWhy;
};

}  // namespace orlune::test
