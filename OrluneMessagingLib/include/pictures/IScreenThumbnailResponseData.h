#pragma once

#include <cstdint>
#include <memory>
#include <string>

class COrluneMemoryBuffer;

// The view of a received thumbnail that the teacher application gets.
class IScreenThumbnailResponseData {
public:
    virtual ~IScreenThumbnailResponseData() = default;
    // The JPEG bytes, shared; empty when the thumbnail carries none.
    virtual std::shared_ptr<COrluneMemoryBuffer> GetImageBuffer() const = 0;
    virtual std::uint16_t GetMCSId() const = 0;
    virtual std::string GetId() const = 0;
};
