#include "CursorX11.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "X11Connection.h"

namespace Platform {

class CursorX11::Impl {
public:
    explicit Impl(const std::string& name) : m_connection(name) {
        if (m_connection.IsOpen()) {
            int event = 0;
            int error = 0;
            int major = 4;
            int minor = 0;
            // The version must be announced before any other XFixes request.
            m_bFixes = XFixesQueryExtension(m_connection.Get(), &event, &error) == True &&
                       XFixesQueryVersion(m_connection.Get(), &major, &minor) != 0 && major >= 4;
        }
    }

    bool GetPointer(std::int32_t& x, std::int32_t& y) {
        if (!m_connection.IsOpen()) {
            return false;
        }
        ::Window root = 0;
        ::Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned mask = 0;
        if (XQueryPointer(m_connection.Get(), m_connection.Root(), &root, &child, &rootX, &rootY, &windowX, &windowY,
                          &mask) != True) {
            return false;
        }
        x = rootX;
        y = rootY;
        return true;
    }

    bool Show(bool show) {
        if (!m_bFixes) {
            return false;
        }
        m_connection.ClearErrors();
        if (show) {
            XFixesShowCursor(m_connection.Get(), m_connection.Root());
        } else {
            XFixesHideCursor(m_connection.Get(), m_connection.Root());
        }
        return m_connection.SyncAndCheck();
    }

private:
    X11Connection m_connection;
    bool m_bFixes = false;
};

CursorX11::CursorX11(std::string displayName) : m_spImpl(std::make_unique<Impl>(displayName)) {}

CursorX11::~CursorX11() = default;

bool CursorX11::GetPointer(std::int32_t& x, std::int32_t& y) {
    std::lock_guard lock(m_mutex);
    return m_spImpl->GetPointer(x, y);
}

bool CursorX11::ShowPointer(bool show) {
    std::lock_guard lock(m_mutex);
    return m_spImpl->Show(show);
}

}  // namespace Platform
