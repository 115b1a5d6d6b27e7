#include "ScreenThumbnailer.h"

#include "OrluneLogger.h"
#include "OrluneMemoryBuffer.h"

CScreenThumbnailer::CScreenThumbnailer() : m_picture(orlune::eImageRaw), m_compressor(orlune::MakeJpegCompressor()) {
    if (!m_compressor) {
        orlune::LogError("CScreenThumbnailer::CScreenThumbnailer - no JPEG compressor.");
    }
}

bool CScreenThumbnailer::Capture(std::uint16_t width, std::uint16_t height) {
    return m_grabber.CaptureMainDisplayFitted(width, height, m_picture) != 0 && !m_picture.IsEmpty();
}

bool CScreenThumbnailer::Encode(std::uint8_t quality, OrluneImage& jpeg) const {
    return m_picture.GetAsJpeg(m_compressor.get(), quality, jpeg) && jpeg.GetPixelData();
}

bool CScreenThumbnailer::Make(std::uint16_t width, std::uint16_t height, std::uint8_t quality, OrluneImage& jpeg) {
    return Capture(width, height) && Encode(quality, jpeg);
}
