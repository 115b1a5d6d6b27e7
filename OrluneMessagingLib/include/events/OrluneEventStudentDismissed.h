#pragma once

#include <cstdint>
#include <string>

#include "OrluneDismissReason.h"
#include "OrluneMessageBase.h"

// The teacher disconnected this student; the reason is decoded from the
// domain-disconnect reason.
class COrluneEventStudentDismissed : public COrluneMessageBase {
public:
    COrluneEventStudentDismissed();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // An orlune::DismissReason value.
    std::uint32_t nReason = orlune::eDismissGeneric;
};
