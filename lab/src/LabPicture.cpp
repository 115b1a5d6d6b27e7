#include "LabPicture.h"

#include <turbojpeg.h>

#include <cstdio>

#include "IOrluneImage.h"
#include "OrluneMemoryBuffer.h"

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
