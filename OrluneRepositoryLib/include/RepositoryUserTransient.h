#pragma once

#include "OrluneEntityInfoImpl.h"
#include "OrluneEntityUserImpl.h"

// A student kept only in memory: the student and its machine facts.
class CRepositoryUserTransient : public COrluneEntityUserImpl, public COrluneEntityInfoImpl {
public:
    CRepositoryUserTransient() = default;
    ~CRepositoryUserTransient() override = default;
};
