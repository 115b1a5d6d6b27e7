#pragma once

#include <string>

#include <X11/Xlib.h>

namespace Platform {

// One connection to an X11 server, closed with the object. Serves one thread
// at a time. X errors never end the process: they are counted for the thread
// that caused them, and CheckErrors tells whether any arrived since the last
// check.
class X11Connection {
public:
    explicit X11Connection(const std::string& displayName);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool IsOpen() const { return m_pDisplay != nullptr; }
    ::Display* Get() const { return m_pDisplay; }
    ::Window Root() const { return m_nRoot; }

    // Waits for the server to handle every request so far; false when one of
    // them (or an earlier one) failed.
    bool SyncAndCheck();
    // Forgets errors of earlier requests.
    void ClearErrors();

private:
    ::Display* m_pDisplay = nullptr;
    ::Window m_nRoot = 0;
};

}  // namespace Platform
