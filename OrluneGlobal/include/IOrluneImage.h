#pragma once

#include <cstdint>
#include <memory>

class COrluneMemoryBuffer;

namespace orlune {

// What an image's buffer holds.
enum ImageDataType {
    eImageRaw = 0,
    eImageJpeg = 1,
};

}  // namespace orlune

// The system's picture value: raw pixels or the bytes of a JPEG stream, with
// the picture's width, height and bits per pixel, in a buffer held by shared
// pointer. Destroying an image through this interface is always allowed.
class IOrluneImage {
public:
    virtual ~IOrluneImage() = default;

    virtual orlune::ImageDataType GetType() const = 0;
    virtual std::uint16_t GetWidth() const = 0;
    virtual void SetWidth(std::uint16_t width) = 0;
    virtual std::uint16_t GetHeight() const = 0;
    virtual void SetHeight(std::uint16_t height) = 0;
    virtual std::uint8_t GetPixelDepth() const = 0;
    virtual void SetPixelDepth(std::uint8_t depth) = 0;
    // The image's own buffer, shared and not copied.
    virtual std::shared_ptr<COrluneMemoryBuffer> GetPixelData() const = 0;
    // Replaces the buffer's content by a copy of the n bytes; false for null
    // data or n == 0.
    virtual bool SetPixelData(const void* data, std::uint32_t n) = 0;
};
