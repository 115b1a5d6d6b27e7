#pragma once

#include <string>

#include "OrluneMessageBase.h"

// Starts web blocking on the student.
class COrluneMessageWebFilterStart : public COrluneMessageBase {
public:
    COrluneMessageWebFilterStart();

    std::string GetMessageName() const override;
};
