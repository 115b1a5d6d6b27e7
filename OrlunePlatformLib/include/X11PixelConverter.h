#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

// How the pixels of an X image are laid out: its bits per pixel, its byte
// order and, for a true-colour or direct-colour visual, the mask of each
// colour channel. A visual without masks (8-bit pseudo-colour, grey
// scales) reads its pixels through its colormap instead.
struct X11PixelLayout {
    int bitsPerPixel = 0;
    bool lsbFirst = true;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    // Colormap entries as 0x00RRGGBB, indexed by pixel value (masks all 0).
    std::vector<std::uint32_t> palette;
};

// Turns X image rows of any common layout into rows of opaque
// blue-green-red-alpha pixels (little-endian 32-bit, blue in the lowest
// byte): 8, 16, 24 and 32 bits per pixel, colour channels of 1 to 16 bits
// each scaled to 8 bits (5-6-5, 8-8-8, 10-10-10), or a colormap.
class X11PixelConverter {
public:
    // Whether the layout is already the one the system reads (32 bits,
    // little-endian, 0xFF0000 / 0xFF00 / 0xFF): no conversion needed.
    static bool IsNative(const X11PixelLayout& layout);

    // False, leaving out untouched, when the layout is none of those above.
    static bool IsSupported(const X11PixelLayout& layout);

    // Converts height rows of width pixels, bytesPerLine apart, into out
    // (width * 4 bytes a row, no padding). False when the layout is not
    // supported or the rows are shorter than width pixels.
    static bool Convert(const X11PixelLayout& layout, const std::uint8_t* pData, std::uint32_t width,
                        std::uint32_t height, std::size_t bytesPerLine, std::vector<std::uint8_t>& out);

private:
    // One colour channel: where it sits in the pixel and its 8-bit values.
    struct Channel {
        int shift = 0;
        std::uint32_t max = 0;
        std::vector<std::uint8_t> scaled;
    };
    static bool MakeChannel(std::uint32_t mask, Channel& channel);
    static std::uint32_t ReadPixel(const std::uint8_t* pPixel, int bytes, bool lsbFirst);
};

}  // namespace Platform
