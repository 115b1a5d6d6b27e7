#pragma once

#include <cstdint>
#include <string>

#include "OrluneApplicationType.h"
#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// Broadcast by the teacher every 2 seconds while a classroom runs.
class COrluneMessageTeacherAnnounce : public COrluneMessageBase {
public:
    COrluneMessageTeacherAnnounce();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Bit 15 of the connection flags: the classroom admits students who ask
    // to join. The other bits are left as they are.
    void SetOpenEnrollment(bool open);
    bool GetOpenEnrollment() const;

    std::uint32_t m_nConnectionFlag = 0;
    std::string m_strMachineId;
    orlune::q_string m_strMachineName;
    std::string m_strClassroomId;
    orlune::q_string m_strClassroomName;
    std::string m_strAppVersion;
    std::uint32_t m_nAppBuild = 0;
    orlune::ApplicationType m_eAppType = orlune::eApplicationUnknown;
    std::uint32_t m_nSessionId = 0;
    // Kept in memory only: the address the datagram came from, network order.
    std::uint32_t m_nIPAddress = 0;
};
