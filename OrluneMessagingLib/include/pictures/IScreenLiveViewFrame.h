#pragma once

#include <cstdint>
#include <memory>
#include <string>

class COrluneMemoryBuffer;

// The view of a received live-view frame that the teacher application gets.
class IScreenLiveViewFrame {
public:
    virtual ~IScreenLiveViewFrame() = default;
    // The JPEG bytes, shared; empty when the frame carries none.
    virtual std::shared_ptr<COrluneMemoryBuffer> GetImageBuffer() const = 0;
    virtual std::uint32_t GetHeight() const = 0;
    virtual std::uint32_t GetWidth() const = 0;
    virtual std::uint16_t GetMCSId() const = 0;
    virtual std::string GetId() const = 0;
};
