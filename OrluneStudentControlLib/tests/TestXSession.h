#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "X11Connection.h"

namespace orlune::test {

// The private X server of the test program; Name() is empty when it could
// not be started (Error() says why). It ends with the program, after the
// feature singletons have closed their connections.
class TestXSession {
public:
    static bool Start();
    static const std::string& Name();
    static const std::string& Error();
};

// A window of its own client that covers the screen, has the input focus
// and reads what reaches it: keys, buttons and motion.
class TestWindow {
public:
    TestWindow();
    // On another server, at a place of its own; an override-redirect window
    // is left alone by a window manager (no frame, no focus changes).
    TestWindow(const std::string& displayName, int x, int y, unsigned width, unsigned height, bool bOverrideRedirect);
    // Puts the window on top and gives it the input focus again.
    bool RaiseAndFocus();
    ::Window Id() const { return m_window; }
    bool IsReady() const { return m_bReady; }
    // The next key, button or motion event, or nothing within the watchdog.
    std::optional<XEvent> NextInput(std::chrono::milliseconds watchdog = std::chrono::seconds(10));
    // Every input event before the first press of xKeyCode (the press and
    // the release that follows it are consumed).
    std::optional<std::vector<XEvent>> InputUntilKey(unsigned xKeyCode,
                                                     std::chrono::milliseconds watchdog = std::chrono::seconds(10));
    // Drops whatever has arrived so far.
    void Drain();
    ::Display* Get() const { return m_connection.Get(); }
    KeySym KeySymOf(const XEvent& event) const;

private:
    Platform::X11Connection m_connection;
    ::Window m_window = 0;
    bool m_bReady = false;
};

// Collects the system log lines while it lives (from any thread).
class LogLines {
public:
    LogLines();
    ~LogLines();
    bool Contains(const std::string& text) const;
    std::size_t Count() const;

private:
    struct Shared {
        mutable std::mutex lock;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Shared> m_pShared;
};

}  // namespace orlune::test
