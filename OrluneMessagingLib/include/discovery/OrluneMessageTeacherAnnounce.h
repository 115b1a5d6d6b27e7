#pragma once

#include <cstdint>
#include <string>

#include "OrluneApplicationInfoMessage.h"
#include "OrluneTypes.h"

// Broadcast by the teacher every 2 seconds while a classroom runs.
class COrluneMessageTeacherAnnounce : public COrluneApplicationInfoMessage {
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
    // The body goes on with the sending application's fields of the base.
};
