#include "TestXSession.h"

#include <poll.h>

#include <cstdlib>

#include "logging/OrluneSystemLog.h"
#include "XvfbServer.h"

namespace orlune::test {

namespace {

std::unique_ptr<XvfbServer> g_pServer;
std::string g_strName;
std::string g_strError;

bool IsInput(int type) {
    return type == KeyPress || type == KeyRelease || type == ButtonPress || type == ButtonRelease ||
           type == MotionNotify;
}

}  // namespace

bool TestXSession::Start() {
    g_pServer = std::make_unique<XvfbServer>();
    if (!g_pServer->Start("800x600x24", 30000)) {
        g_strError = g_pServer->Error();
        g_pServer.reset();
        return false;
    }
    g_strName = g_pServer->Name();
    setenv("DISPLAY", g_strName.c_str(), 1);
    return true;
}

const std::string& TestXSession::Name() {
    return g_strName;
}

const std::string& TestXSession::Error() {
    return g_strError;
}

TestWindow::TestWindow() : TestWindow(TestXSession::Name(), 0, 0, 800, 600, false) {}

TestWindow::TestWindow(const std::string& displayName, int x, int y, unsigned width, unsigned height,
                       bool bOverrideRedirect)
    : m_connection(displayName) {
    if (!m_connection.IsOpen()) {
        return;
    }
    ::Display* pDisplay = m_connection.Get();
    XSetWindowAttributes attributes{};
    attributes.event_mask =
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
    attributes.override_redirect = bOverrideRedirect ? True : False;
    m_window = XCreateWindow(pDisplay, m_connection.Root(), x, y, width, height, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWEventMask | CWOverrideRedirect, &attributes);
    XMapRaised(pDisplay, m_window);
    // Focus needs a viewable window.
    while (true) {
        XEvent event;
        XNextEvent(pDisplay, &event);
        if (event.type == MapNotify && event.xmap.window == m_window) {
            break;
        }
    }
    XSetInputFocus(pDisplay, m_window, RevertToPointerRoot, CurrentTime);
    m_bReady = m_connection.SyncAndCheck();
}

bool TestWindow::RaiseAndFocus() {
    XRaiseWindow(m_connection.Get(), m_window);
    XSetInputFocus(m_connection.Get(), m_window, RevertToPointerRoot, CurrentTime);
    return m_connection.SyncAndCheck();
}

std::optional<XEvent> TestWindow::NextInput(std::chrono::milliseconds watchdog) {
    ::Display* pDisplay = m_connection.Get();
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (true) {
        while (XPending(pDisplay) > 0) {
            XEvent event;
            XNextEvent(pDisplay, &event);
            if (IsInput(event.type)) {
                return event;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return std::nullopt;
        }
        pollfd wait{ConnectionNumber(pDisplay), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(left));
    }
}

std::optional<std::vector<XEvent>> TestWindow::InputUntilKey(unsigned xKeyCode, std::chrono::milliseconds watchdog) {
    std::vector<XEvent> events;
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto event = NextInput(std::max(left, std::chrono::milliseconds(0)));
        if (!event) {
            return std::nullopt;
        }
        if (event->type == KeyPress && event->xkey.keycode == xKeyCode) {
            // The marker's release follows at once; it must not open the next read.
            auto release = NextInput(std::max(left, std::chrono::milliseconds(0)));
            if (!release || release->type != KeyRelease || release->xkey.keycode != xKeyCode) {
                return std::nullopt;
            }
            return events;
        }
        events.push_back(*event);
    }
}

void TestWindow::Drain() {
    XSync(m_connection.Get(), False);
    while (XPending(m_connection.Get()) > 0) {
        XEvent event;
        XNextEvent(m_connection.Get(), &event);
    }
}

KeySym TestWindow::KeySymOf(const XEvent& event) const {
    XKeyEvent key = event.xkey;
    return XLookupKeysym(&key, 0);
}

LogLines::LogLines() : m_pShared(std::make_shared<Shared>()) {
    std::shared_ptr<Shared> pShared = m_pShared;
    SetSystemLogSinkForTesting([pShared](const std::string& line) {
        std::lock_guard<std::mutex> lock(pShared->lock);
        pShared->lines.push_back(line);
    });
}

LogLines::~LogLines() {
    SetSystemLogSinkForTesting({});
}

bool LogLines::Contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(m_pShared->lock);
    for (const std::string& line : m_pShared->lines) {
        if (line == text) {
            return true;
        }
    }
    return false;
}

std::size_t LogLines::Count() const {
    std::lock_guard<std::mutex> lock(m_pShared->lock);
    return m_pShared->lines.size();
}

}  // namespace orlune::test
