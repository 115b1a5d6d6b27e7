#pragma once

#include <string>

class COrluneIPCPeer;

// Asks whether a local process may perform an action; the system's authority
// may first ask its user to authenticate (an administrator prompt), so a call
// may take as long as that takes, up to the authority's own time-out.
// Any thread.
class IOrlunePeerAuthority {
public:
    virtual ~IOrlunePeerAuthority() = default;
    // True only when the authority says yes; any failure is a no.
    virtual bool IsAuthorized(const COrluneIPCPeer& peer, const std::string& strAction) = 0;
};
