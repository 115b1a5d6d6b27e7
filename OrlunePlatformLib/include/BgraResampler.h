#pragma once

#include <cstddef>
#include <cstdint>

#include "IOrluneImage.h"

namespace Platform {

// Scales 32-bit pictures channel by channel, so that the byte order of the
// pixels is kept. None picks the nearest source pixel, low interpolates
// between the four nearest, medium and high average every source pixel that
// a target pixel covers (weighted by the part it covers).
class BgraResampler {
public:
    struct View {
        const std::uint8_t* data = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::size_t bytesPerLine = 0;
    };

    // Writes a packed width x height picture to target (width x height x 4
    // bytes); when opaque is set every fourth byte becomes 0xFF. False for an
    // empty source or target size.
    static bool Resample(const View& source, std::uint8_t* target, std::uint32_t width, std::uint32_t height,
                         orlune::ResampleQuality quality, bool opaque);
};

}  // namespace Platform
