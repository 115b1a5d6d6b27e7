#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

// The user at the machine's console: the active session of seat0 when it is
// a user's graphical session. A greeter, a text console or no session is
// nobody.
struct CConsoleUser {
    std::string strName;
    uid_t nUid = 0;
    std::string strSessionId;
    // The session's X11 display; empty while the display manager has not
    // named it (a display server started inside the session names it later).
    std::string strDisplay;
    bool operator==(const CConsoleUser&) const = default;
};

class IConsoleUserSource {
public:
    using ChangeHandler = std::function<void(const std::optional<CConsoleUser>& user)>;
    virtual ~IConsoleUserSource() = default;
    // Main thread.
    virtual std::optional<CConsoleUser> GetCurrentUser() = 0;
    // Called on the main thread each time the console user changes.
    virtual void SetChangeHandler(ChangeHandler handler) = 0;
};
