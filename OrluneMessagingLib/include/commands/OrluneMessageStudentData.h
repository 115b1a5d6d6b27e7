#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// The student's identity report, sent once it has joined.
class COrluneMessageStudentData : public COrluneMessageBase {
public:
    COrluneMessageStudentData();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Full name of the logged-in user.
    orlune::q_string m_strUsername;

    orlune::q_string m_strNickname;

    orlune::q_string m_strClassroomName;

    // The student's MCS user id.
    std::uint16_t m_nMCSId = 0;

    orlune::q_string m_strMachineName;

    std::string m_strMachineId;

    orlune::q_string m_strOSName;

    std::string m_strAppVersion;

    std::uint32_t m_nAppBuild = 0;

    // Application type, 32 bits here unlike in discovery.
    std::uint32_t m_nAppType = 0;

    // Octet i of the hardware address in bits 8i to 8i+7; 0 when unknown.
    std::uint64_t m_nMACAddress = 0;

    // Kept in memory only: never saved or loaded.
    // The address of the connection the message arrived on, network byte order.
    std::uint32_t m_nIPAddress = 0;
};
