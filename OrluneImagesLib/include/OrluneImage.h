#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <turbojpeg.h>

#include "IOrluneImage.h"
#include "OrluneImagesLimits.h"

// The one implementation of IOrluneImage (see there for the contract of each
// operation). Every pixel operation checks that the buffers really hold the
// pixels that width, height and depth describe, so a field changed alone
// (SetWidth and friends) can never make an operation read or write beyond a
// buffer; such an image is simply refused. Scaling is carried out by the
// platform layer's resampler.
class OrluneImage : public virtual IOrluneImage {
public:
    // 0 x 0 pixels, 32 bits per pixel, a new empty buffer.
    explicit OrluneImage(orlune::ImageDataType type);
    // Stores the four values; a raw image gets a buffer of the raw size
    // (zeroed on request) with nothing counted as used yet.
    OrluneImage(std::uint16_t width, std::uint16_t height, std::uint8_t depth, orlune::ImageDataType type, bool zero);
    // Shares iImage's buffer; no bytes are copied.
    OrluneImage(const IOrluneImage& iImage);
    OrluneImage(const OrluneImage& image);
    // Take over the content and reset the source.
    OrluneImage(IOrluneImage&& iImage);
    OrluneImage(OrluneImage&& image);
    OrluneImage& operator=(OrluneImage&& image);
    OrluneImage& operator=(const OrluneImage&) = delete;
    ~OrluneImage() override = default;

    orlune::ImageDataType GetType() const override;
    std::uint16_t GetWidth() const override;
    void SetWidth(std::uint16_t width) override;
    std::uint16_t GetHeight() const override;
    void SetHeight(std::uint16_t height) override;
    std::uint8_t GetPixelDepth() const override;
    void SetPixelDepth(std::uint8_t depth) override;
    std::shared_ptr<COrluneMemoryBuffer> GetPixelData() const override;
    bool SetPixelData(const void* data, std::uint32_t n) override;
    bool SetPixelData(const std::shared_ptr<COrluneMemoryBuffer>& buffer) override;
    bool IsEmpty() const override;
    bool IsSimilar(const IOrluneImage& other) const override;
    void Reset() override;
    bool Duplicate(IOrluneImage& imgCopyTo) const override;
    bool MoveTo(IOrluneImage& imgMoveTo) override;
    bool GetCroppedImage(std::uint16_t x, std::uint16_t y, std::uint16_t width, std::uint16_t height,
                         IOrluneImage& imgCropped) const override;
    bool GetCombinedImage(const IOrluneImage& other, std::uint16_t x, std::uint16_t y,
                          IOrluneImage& imgCombined) const override;
    bool CollateOn(IOrluneImage& img, std::uint16_t x, std::uint16_t y, std::uint16_t width,
                   std::uint16_t height) override;
    bool GetScaledImage(float factor, orlune::ResampleQuality quality, IOrluneImage& imgScaled) const override;
    bool GetScaledImage(std::uint16_t width, std::uint16_t height, bool keepAspect, orlune::ResampleQuality quality,
                        IOrluneImage& imgScaled) const override;
    bool SaveToFile(const std::string& path) const override;
    void SetType(orlune::ImageDataType type) override;
    void PrepareDataBuffer(int n, bool zero) override;

    // JPEG-encodes a 32-bit raw image (4:4:4, fast DCT) with a compressor of
    // its own; quality above 100 counts as 100. A JPEG image is left as it is
    // (true, imgJpeg untouched); on failure imgJpeg is untouched too.
    bool GetAsJpeg(std::uint8_t quality, IOrluneImage& imgJpeg) const;
    // The same with the caller's compressor, quality passed on unchanged.
    bool GetAsJpeg(tjhandle compressor, std::uint8_t quality, IOrluneImage& imgJpeg) const;
    // Decodes a JPEG image (accurate DCT) into a 32-bit raw image. The stream's
    // size must be the recorded one, the recorded depth 32, and the picture
    // no larger than limits::kDecodedPictureBytes.
    bool GetRawFromJpeg(tjhandle decompressor, IOrluneImage& imgRaw) const;

    // width x height x (depth / 8); 0 when that does not fit in 32 bits.
    static std::uint32_t GetCbRawSizeFor(std::uint16_t width, std::uint16_t height, std::uint8_t depth);
    // Fits the source size into the width x height box keeping its aspect;
    // a box side of 0 gives the source size and factor 1. Returns the factor.
    static float ScaleSizeByAspect(std::uint16_t sourceWidth, std::uint16_t sourceHeight, std::uint16_t& width,
                                   std::uint16_t& height);
    // A raw image whose whole buffer is used; reset (0 x 0) when no buffer
    // could be had.
    static OrluneImage CreateRawImage(std::uint16_t width, std::uint16_t height, std::uint8_t depth, bool zero);

    // True when the buffer holds width x height pixels of the recorded depth.
    bool HoldsPixels() const;
    // Exchanges type, size, depth and buffer with other; nothing is copied.
    void Swap(OrluneImage& other) noexcept;

private:
    void TakeFrom(IOrluneImage& source);
    // Readies the buffer for n bytes; false when it cannot hold them.
    bool PrepareBuffer(std::uint64_t n, bool zero);
    std::uint32_t BytesPerPixel() const { return m_nPixelDepth / 8u; }

    orlune::ImageDataType m_eType;
    std::uint16_t m_nWidth = 0;
    std::uint16_t m_nHeight = 0;
    std::uint8_t m_nPixelDepth = 32;
    std::shared_ptr<COrluneMemoryBuffer> m_spPixelData;
};
