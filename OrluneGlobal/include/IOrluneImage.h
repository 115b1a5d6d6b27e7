#pragma once

#include <cstdint>
#include <memory>
#include <string>

class COrluneMemoryBuffer;

namespace orlune {

// What an image's buffer holds.
enum ImageDataType {
    eImageRaw = 0,
    eImageJpeg = 1,
};

// How much care a resample takes: none picks the nearest source pixel, low
// interpolates between neighbours, medium and high average every source
// pixel that a target pixel covers.
enum ResampleQuality {
    eResampleNone = 0,
    eResampleLow = 1,
    eResampleMedium = 2,
    eResampleHigh = 3,
};

}  // namespace orlune

// The system's picture value: raw pixels or the bytes of a JPEG stream, with
// the picture's width, height and bits per pixel, in a buffer held by shared
// pointer. Raw pixels are rows from top to bottom with no gap between them,
// 32-bit pixels stored blue, green, red, alpha. Destroying an image through
// this interface is always allowed.
//
// Operations that write into a second image require it to be another object;
// passing the image itself is a programming error stopped by an assertion.
// Images carry no lock: several threads may read one image, one may change it.
class IOrluneImage {
public:
    virtual ~IOrluneImage() = default;

    virtual orlune::ImageDataType GetType() const = 0;
    virtual std::uint16_t GetWidth() const = 0;
    // Changes only the field; the buffer is not readied.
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
    // Shares the given buffer from now on; false for an empty pointer.
    virtual bool SetPixelData(const std::shared_ptr<COrluneMemoryBuffer>& buffer) = 0;
    // True when nothing was written, or a dimension or the depth is 0.
    virtual bool IsEmpty() const = 0;
    // Same raw picture, byte for byte. Always false for JPEG images and for
    // images whose buffers do not hold their pixels.
    virtual bool IsSimilar(const IOrluneImage& other) const = 0;
    // Back to the empty 0 x 0 raw image of depth 32 with a new empty buffer.
    virtual void Reset() = 0;
    // Deep copy of the used bytes, keeping the type; false for an empty image.
    virtual bool Duplicate(IOrluneImage& imgCopyTo) const = 0;
    // Hands type, size and buffer over and resets itself; false when empty.
    virtual bool MoveTo(IOrluneImage& imgMoveTo) = 0;
    // A raw width x height rectangle at (x, y); what lies outside this image
    // is zero bytes, rows below it are not counted as used.
    virtual bool GetCroppedImage(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                                 IOrluneImage& imgCropped) const = 0;
    // This image at (0, 0) and other at (x, y) on one zeroed canvas; both raw
    // with the same depth, the canvas at most 65535 pixels on each side.
    virtual bool GetCombinedImage(const IOrluneImage& other, std::uint16_t x, std::uint16_t y,
                                  IOrluneImage& imgCombined) const = 0;
    // Copies img into this image at (x, y), at most width x height of it
    // (0 = all), clipped at this image's right and bottom edges.
    virtual bool CollateOn(IOrluneImage& img, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                           std::uint16_t height) = 0;
    virtual bool GetScaledImage(float factor, orlune::ResampleQuality quality, IOrluneImage& imgScaled) const = 0;
    virtual bool GetScaledImage(std::uint16_t width, std::uint16_t height, bool keepAspect,
                                orlune::ResampleQuality quality, IOrluneImage& imgScaled) const = 0;
    // Writes the used bytes to the file; false when there are none or the
    // file cannot be written.
    virtual bool SaveToFile(const std::string& path) const = 0;
    // Changes only the field.
    virtual void SetType(orlune::ImageDataType type) = 0;
    // Readies the buffer for n bytes (it never shrinks) with used length 0,
    // all of it zeroed on request.
    virtual void PrepareDataBuffer(int n, bool zero) = 0;

    // A new image of that type owned by the caller.
    static std::shared_ptr<IOrluneImage> CreateImageObj(orlune::ImageDataType type);
};
