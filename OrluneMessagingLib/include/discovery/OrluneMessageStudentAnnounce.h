#pragma once

#include <string>

#include "OrluneApplicationInfoMessage.h"
#include "OrluneTypes.h"

// Broadcast by a student every 5 seconds.
class COrluneMessageStudentAnnounce : public COrluneApplicationInfoMessage {
public:
    COrluneMessageStudentAnnounce();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // The student's machine identifier.
    std::string m_strMachineId;

    orlune::q_string m_strMachineName;

    // The body goes on with the sending application's fields of the base.
};
