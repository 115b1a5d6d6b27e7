#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class COrluneIPCPeer;

// Asks whether a local process may perform an action. The system's authority
// may first ask its user to authenticate (an administrator prompt), so an
// answer may take as long as that takes, up to the authority's own time-out:
// the question is asked without waiting, and the answer comes later.
// Main thread.
class IOrlunePeerAuthority {
public:
    // A process as the authority names it: its id, its start time (so that a
    // later process given the same id is not taken for it) and its user.
    struct CSubject {
        pid_t nPid = 0;
        std::uint64_t nStartTime = 0;
        uid_t nUid = 0;
        // None when the process has gone.
        static std::optional<CSubject> Of(const COrluneIPCPeer& peer);
    };
    using Done = std::function<void(bool bAuthorized)>;

    virtual ~IOrlunePeerAuthority() = default;

    // Starts the question; bInteractive lets the authority ask the user to
    // authenticate. done runs once, on a later turn of the main loop, with
    // true only when the authority said yes (any failure is a no); it does
    // not run once the authority is destroyed. At most one question per user
    // is open at a time: while one is, another for the same user is not
    // asked, and the result is false (done never runs).
    virtual bool CheckAuthorization(const CSubject& subject, const std::string& strAction, bool bInteractive,
                                    Done done) = 0;
};
