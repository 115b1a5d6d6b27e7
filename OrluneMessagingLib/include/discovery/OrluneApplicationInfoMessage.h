#pragma once

#include <cstdint>
#include <string>

#include "OrluneApplicationType.h"
#include "OrluneMessageBase.h"

// The discovery messages that describe their sender: each ends its body with
// the same four fields about the sending application, and each remembers the
// address its datagram came from. The classes write their own fields first
// and then these, through the protected helpers.
class COrluneApplicationInfoMessage : public COrluneMessageBase {
public:
    std::string m_strAppVersion;

    std::uint32_t m_nAppBuild = 0;

    // One byte on the wire: the low 8 bits.
    orlune::ApplicationType m_eAppType = orlune::eApplicationUnknown;

    std::uint32_t m_nSessionId = 0;

    // Kept in memory only: never saved or loaded.
    // The address the datagram came from, in network byte order; set by the packet
    // parser.
    std::uint32_t m_nIPAddress = 0;

protected:
    explicit COrluneApplicationInfoMessage(orlune::MessageType type);

    // Each field is attempted even after an earlier one failed.
    bool SaveApplicationInfo(COrluneBaseStorage& storage) const;
    bool LoadApplicationInfo(COrluneBaseStorage& storage);
    void TraceApplicationInfo(std::string& text) const;
};
