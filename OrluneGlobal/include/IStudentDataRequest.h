#pragma once

#include <cstdint>

#include "IBaseDataRequest.h"
#include "OrluneTypes.h"

// The student application's data provider, as the student core reads it.
class IStudentDataRequest : public IBaseDataRequest {
public:
    ~IStudentDataRequest() override = default;

    // The full name of the logged-in user.
    virtual orlune::q_string GetUsername() const = 0;
    // May be empty.
    virtual orlune::q_string GetNickname() const = 0;
    virtual bool IsInternetAvailable() const = 0;
    // Seconds a lost classroom is kept for a rejoin.
    virtual std::uint16_t GetRejoinTimeout() const = 0;
    virtual std::uint16_t GetRejoinNoInternetTimeout() const = 0;
};
