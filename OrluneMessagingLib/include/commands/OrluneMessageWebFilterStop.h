#pragma once

#include <string>

#include "OrluneMessageBase.h"

// Ends web blocking on the student.
class COrluneMessageWebFilterStop : public COrluneMessageBase {
public:
    COrluneMessageWebFilterStop();

    std::string GetMessageName() const override;
};
