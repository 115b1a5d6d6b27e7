#include "OrluneImage.h"

#include "OrluneMemoryBuffer.h"

OrluneImage::OrluneImage(orlune::ImageDataType type)
    : m_eType(type), m_spPixelData(std::make_shared<COrluneMemoryBuffer>()) {}

orlune::ImageDataType OrluneImage::GetType() const {
    return m_eType;
}

std::uint16_t OrluneImage::GetWidth() const {
    return m_nWidth;
}

void OrluneImage::SetWidth(std::uint16_t width) {
    m_nWidth = width;
}

std::uint16_t OrluneImage::GetHeight() const {
    return m_nHeight;
}

void OrluneImage::SetHeight(std::uint16_t height) {
    m_nHeight = height;
}

std::uint8_t OrluneImage::GetPixelDepth() const {
    return m_nPixelDepth;
}

void OrluneImage::SetPixelDepth(std::uint8_t depth) {
    m_nPixelDepth = depth;
}

std::shared_ptr<COrluneMemoryBuffer> OrluneImage::GetPixelData() const {
    return m_spPixelData;
}

bool OrluneImage::SetPixelData(const void* data, std::uint32_t n) {
    if (!m_spPixelData) {
        m_spPixelData = std::make_shared<COrluneMemoryBuffer>();
    }
    // Ready the buffer for the whole block first, so that the append below
    // never grows it a second time. Nothing is reserved for a null source,
    // which the append refuses anyway.
    if (data != nullptr && m_spPixelData->GetCapacity() < n &&
        !m_spPixelData->GrowBuffer(n - m_spPixelData->GetCapacity())) {
        return false;
    }
    m_spPixelData->SetLength(0);
    return m_spPixelData->WriteBytes(data, n);
}
