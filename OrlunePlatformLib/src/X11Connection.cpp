#include "X11Connection.h"

#include <mutex>

namespace Platform {

namespace {

thread_local int t_nErrors = 0;

int CountError(::Display* /*display*/, XErrorEvent* /*event*/) {
    ++t_nErrors;
    return 0;
}

void PrepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Several connections run on several threads at once.
        XInitThreads();
        XSetErrorHandler(&CountError);
    });
}

}  // namespace

X11Connection::X11Connection(const std::string& displayName) {
    PrepareXlib();
    m_pDisplay = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (m_pDisplay != nullptr) {
        m_nRoot = DefaultRootWindow(m_pDisplay);
    }
}

X11Connection::~X11Connection() {
    if (m_pDisplay != nullptr) {
        XCloseDisplay(m_pDisplay);
    }
}

bool X11Connection::SyncAndCheck() {
    XSync(m_pDisplay, False);
    const bool clean = t_nErrors == 0;
    t_nErrors = 0;
    return clean;
}

void X11Connection::ClearErrors() {
    XSync(m_pDisplay, False);
    t_nErrors = 0;
}

}  // namespace Platform
