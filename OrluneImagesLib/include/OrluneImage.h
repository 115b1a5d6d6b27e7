#pragma once

#include <cstdint>
#include <memory>

#include "IOrluneImage.h"

// The one implementation of IOrluneImage. So far it holds the picture's
// description and its bytes; the pixel operations come with the imaging code.
class OrluneImage : public virtual IOrluneImage {
public:
    // 0 x 0 pixels, 32 bits per pixel, a new empty buffer.
    explicit OrluneImage(orlune::ImageDataType type);

    orlune::ImageDataType GetType() const override;
    std::uint16_t GetWidth() const override;
    void SetWidth(std::uint16_t width) override;
    std::uint16_t GetHeight() const override;
    void SetHeight(std::uint16_t height) override;
    std::uint8_t GetPixelDepth() const override;
    void SetPixelDepth(std::uint8_t depth) override;
    std::shared_ptr<COrluneMemoryBuffer> GetPixelData() const override;
    bool SetPixelData(const void* data, std::uint32_t n) override;

private:
    orlune::ImageDataType m_eType;
    std::uint16_t m_nWidth = 0;
    std::uint16_t m_nHeight = 0;
    std::uint8_t m_nPixelDepth = 32;
    std::shared_ptr<COrluneMemoryBuffer> m_spPixelData;
};
