#include "LabScreen.h"

#include "LabChangingDisplay.h"
#include "PlatformBackends.h"

CLabScreen::CLabScreen(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
    : m_nWidth(width),
      m_nHeight(height),
      m_spDisplay(std::make_shared<Platform::DisplaySynthetic>()),
      m_spChanging(std::make_shared<CLabChangingDisplay>(m_spDisplay, [this] { Paint(m_nNextSeed++); })),
      m_nNextSeed(seed + 1) {
    m_spDisplay->AddDisplay(kDisplay, 0, 0, width, height, true);
    Paint(seed);
    Platform::InstallBackends(m_spChanging, m_spDisplay);
}

CLabScreen::~CLabScreen() {
    Platform::InstallBackends(nullptr, nullptr);
}

void CLabScreen::Paint(std::uint32_t seed) {
    m_spDisplay->SetPicture(kDisplay, Pattern(m_nWidth, m_nHeight, seed));
}

void CLabScreen::Fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_nWidth) * m_nHeight * 4);
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        pixels[at] = blue;
        pixels[at + 1] = green;
        pixels[at + 2] = red;
        pixels[at + 3] = 0xFF;
    }
    m_spDisplay->SetPicture(kDisplay, std::move(pixels));
}

void CLabScreen::SetPointer(std::int32_t x, std::int32_t y) {
    m_spDisplay->SetPointer(x, y);
}

void CLabScreen::SetChanging(bool changing) {
    m_spChanging->SetChanging(changing);
}

std::vector<std::uint8_t> CLabScreen::Pattern(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    // Smooth bands, as a desktop has, rather than noise: they compress like
    // a screen does.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::size_t at = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            pixels[at++] = static_cast<std::uint8_t>((x + seed * 37) / 3);
            pixels[at++] = static_cast<std::uint8_t>((y + seed * 59) / 2);
            pixels[at++] = static_cast<std::uint8_t>(((x / 64 + y / 64) % 2 ? 200 : 40) + seed);
            pixels[at++] = 0xFF;
        }
    }
    return pixels;
}
