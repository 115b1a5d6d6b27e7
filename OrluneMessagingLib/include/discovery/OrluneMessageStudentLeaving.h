#pragma once

#include <string>

#include "OrluneMessageBase.h"

// A student leaving the network; defined for the catalogue, nothing sends it.
class COrluneMessageStudentLeaving : public COrluneMessageBase {
public:
    COrluneMessageStudentLeaving();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // The student's machine identifier.
    std::string m_strMachineId;
};
