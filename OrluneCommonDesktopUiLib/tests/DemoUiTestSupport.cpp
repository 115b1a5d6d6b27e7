#include "DemoUiTestSupport.h"

#include <cstdlib>

#include "OrluneImage.h"
#include "OrluneMemoryBuffer.h"
#include "logging/OrluneSystemLog.h"

namespace orlune::test {

namespace {

void PutPixel(std::uint8_t* pPixel, const QColor& colour) {
    pPixel[0] = static_cast<std::uint8_t>(colour.blue());
    pPixel[1] = static_cast<std::uint8_t>(colour.green());
    pPixel[2] = static_cast<std::uint8_t>(colour.red());
    pPixel[3] = 0xFF;
}

template <class ColourOf>
std::shared_ptr<IOrluneImage> MakeFrame(std::uint16_t width, std::uint16_t height, ColourOf colourOf) {
    auto pImage = std::make_shared<OrluneImage>(OrluneImage::CreateRawImage(width, height, 32, true));
    std::uint8_t* pData = pImage->GetPixelData()->GetData();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            PutPixel(pData + (std::size_t{y} * width + x) * 4u, colourOf(x, y));
        }
    }
    return pImage;
}

}  // namespace

std::shared_ptr<IOrluneImage> MakeQuadrantFrame(std::uint16_t width, std::uint16_t height) {
    return MakeFrame(width, height, [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t index = (y >= height / 2u ? 2u : 0u) + (x >= width / 2u ? 1u : 0u);
        return QuadrantColours()[index];
    });
}

std::shared_ptr<IOrluneImage> MakeSolidFrame(std::uint16_t width, std::uint16_t height, const QColor& colour) {
    return MakeFrame(width, height, [&](std::uint32_t, std::uint32_t) { return colour; });
}

CSystemLogLines::CSystemLogLines() : m_pShared(std::make_shared<Shared>()) {
    std::shared_ptr<Shared> pShared = m_pShared;
    SetSystemLogSinkForTesting([pShared](const std::string& line) {
        std::lock_guard<std::mutex> lock(pShared->lock);
        pShared->lines.push_back(line);
    });
}

CSystemLogLines::~CSystemLogLines() {
    SetSystemLogSinkForTesting({});
}

std::vector<std::string> CSystemLogLines::Lines() const {
    std::lock_guard<std::mutex> lock(m_pShared->lock);
    return m_pShared->lines;
}

std::vector<std::string> CSystemLogLines::LinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : Lines()) {
        if (line.rfind(prefix, 0) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::size_t CSystemLogLines::Count(const std::string& line) const {
    std::size_t count = 0;
    for (const std::string& each : Lines()) {
        count += each == line ? 1u : 0u;
    }
    return count;
}

void CSystemLogLines::Clear() {
    std::lock_guard<std::mutex> lock(m_pShared->lock);
    m_pShared->lines.clear();
}

bool SameColour(QRgb pixel, const QColor& expected, int tolerance) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

}  // namespace orlune::test
