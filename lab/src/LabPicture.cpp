#include "LabPicture.h"

#include <turbojpeg.h>

#include <cstdio>

#include "IOrluneImage.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneMemoryBuffer.h"
#include "TilesJoiner.h"
#include "TilesProvider.h"

std::string LabJpegSize(const std::shared_ptr<COrluneMemoryBuffer>& jpeg) {
    int width = 0;
    int height = 0;
    if (jpeg && jpeg->GetLength() > 0) {
        tjhandle handle = tjInitDecompress();
        int subsampling = 0;
        int colourspace = 0;
        if (handle == nullptr || tjDecompressHeader3(handle, jpeg->GetData(), jpeg->GetLength(), &width, &height,
                                                     &subsampling, &colourspace) != 0) {
            width = height = 0;
        }
        if (handle != nullptr) {
            tjDestroy(handle);
        }
    }
    return std::to_string(width) + "x" + std::to_string(height);
}

std::uint64_t LabColourHash(const std::uint8_t* pixels, std::size_t pixelCount) {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        for (int channel = 0; channel < 3; ++channel) {
            hash ^= pixels[i * 4 + channel];
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

std::string LabImageHash(const IOrluneImage& image) {
    const auto buffer = image.GetPixelData();
    const std::size_t pixels = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
    char text[17] = {};
    if (!buffer || image.GetPixelDepth() != 32 || buffer->GetLength() < pixels * 4) {
        return "none";
    }
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(LabColourHash(buffer->GetData(), pixels)));
    return text;
}

std::string LabFrameLine(const IOrluneImage& image, bool withHash) {
    return "frame size=" + std::to_string(image.GetWidth()) + "x" + std::to_string(image.GetHeight()) +
           (withHash ? " hash=" + LabImageHash(image) : std::string());
}

std::string LabExpectedDemoFrame() {
    CTilesProvider provider(COrluneDemoSenderEngine::kTileSide, COrluneDemoSenderEngine::kTileSide,
                            COrluneDemoSenderEngine::kJpegQuality);
    const auto tiles = provider.GetChangedTiles();
    const DemoFrameSize size = provider.GetCaptureSize();
    CTilesJoiner joiner;
    const orlune::Rect clip{0, 0, static_cast<std::int16_t>(size.m_nWidth & 0xFFFF),
                            static_cast<std::int16_t>(size.m_nHeight & 0xFFFF)};
    if (tiles.empty() || !joiner.Init(size.m_nWidth, size.m_nHeight, size.m_nOriginX, size.m_nOriginY, 32, clip)) {
        return {};
    }
    for (const auto& tile : tiles) {
        if (!joiner.UpdateTile(tile)) {
            return {};
        }
    }
    const auto frame = joiner.GetFrameCopy();
    if (!frame) {
        return {};
    }
    return "expect size=" + std::to_string(frame->GetWidth()) + "x" + std::to_string(frame->GetHeight()) +
           " hash=" + LabImageHash(*frame);
}
