#pragma once

#include <cstdint>

#include "IBaseDataRequest.h"

// The teacher application's data provider, as the teacher core reads it.
class ITeacherDataRequest : public IBaseDataRequest {
public:
    ~ITeacherDataRequest() override = default;

    virtual std::uint16_t GetDemoPort() const = 0;
    // Seconds between two thumbnail requests.
    virtual std::uint8_t GetThumbnailInterval() const = 0;
    // Seconds an address stays barred after a temporary dismissal.
    virtual std::uint16_t GetDismissTime() const = 0;
};
