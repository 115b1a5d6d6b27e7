#pragma once

#include <string>

#include "OrluneApplicationInfoMessage.h"
#include "OrluneTypes.h"

// Sent by a student to the teacher whose address a classroom code gives, asking to be
// admitted.
class COrluneMessageStudentConnectRequest : public COrluneApplicationInfoMessage {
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

    // The body goes on with the sending application's fields of the base.
};
