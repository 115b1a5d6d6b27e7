#pragma once

#include <cstdint>
#include <string>

#include "OrluneApplicationType.h"
#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// Sent by a student to the teacher whose address a classroom code gives, asking to be
// admitted.
class COrluneMessageStudentConnectRequest : public COrluneMessageBase {
public:
    COrluneMessageStudentConnectRequest();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // The classroom code the student entered.
    std::string m_strClassroomCode;

    std::string m_strMachineId;

    orlune::q_string m_strMachineName;

    std::string m_strAppVersion;

    std::uint32_t m_nAppBuild = 0;

    // One byte on the wire: the low 8 bits.
    orlune::ApplicationType m_eAppType = orlune::eApplicationUnknown;

    std::uint32_t m_nSessionId = 0;

    // Kept in memory only: never saved or loaded.
    // The address the datagram came from, in network byte order; set by the packet
    // parser.
    std::uint32_t m_nIPAddress = 0;
};
