#pragma once

#include <chrono>

#include "IOrlunePeerAuthority.h"

// polkit on the system bus: CheckAuthorization for the peer as a
// unix-process subject (pid, start time, uid), with user interaction allowed.
// The bus is the one DBUS_SYSTEM_BUS_ADDRESS names, else the system's.
class COrlunePolkitAuthority : public IOrlunePeerAuthority {
public:
    // Room for an administrator to answer the prompt.
    static constexpr std::chrono::seconds kDefaultTimeout{120};

    explicit COrlunePolkitAuthority(std::chrono::milliseconds timeout = kDefaultTimeout) : m_timeout(timeout) {}
    bool IsAuthorized(const COrluneIPCPeer& peer, const std::string& strAction) override;

private:
    const std::chrono::milliseconds m_timeout;
};
