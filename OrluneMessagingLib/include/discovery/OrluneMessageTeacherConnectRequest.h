#pragma once

#include <string>

#include "OrluneApplicationInfoMessage.h"
#include "OrluneTypes.h"

// Sent by the teacher every 2 seconds to each known student that is not connected.
class COrluneMessageTeacherConnectRequest : public COrluneApplicationInfoMessage {
public:
    COrluneMessageTeacherConnectRequest();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // The teacher's machine identifier.
    std::string m_strMachineId;

    orlune::q_string m_strMachineName;

    std::string m_strClassroomId;

    orlune::q_string m_strClassroomName;

    // The student asked to join.
    std::string m_strUserMachineId;

    orlune::q_string m_strUserMachineName;

    // The body goes on with the sending application's fields of the base.
};
