#include "X11PixelConverter.h"

#include <bit>

namespace Platform {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// A channel wider than this has more levels than a table should hold.
constexpr int kMaxChannelBits = 16;

bool IsColorMapped(const X11PixelLayout& layout) {
    return layout.redMask == 0 && layout.greenMask == 0 && layout.blueMask == 0;
}

}  // namespace

bool X11PixelConverter::IsNative(const X11PixelLayout& layout) {
    return layout.bitsPerPixel == 32 && layout.lsbFirst && layout.redMask == 0xFF0000 && layout.greenMask == 0xFF00 &&
           layout.blueMask == 0xFF;
}

bool X11PixelConverter::IsSupported(const X11PixelLayout& layout) {
    const int bits = layout.bitsPerPixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    if (IsColorMapped(layout)) {
        // Every pixel value of the image must have its entry.
        return bits == 8 && layout.palette.size() == 256;
    }
    Channel channel;
    const std::uint64_t limit = bits == 32 ? 0x100000000ull : (1ull << bits);
    for (const std::uint32_t mask : {layout.redMask, layout.greenMask, layout.blueMask}) {
        if (mask >= limit || !MakeChannel(mask, channel)) {
            return false;
        }
    }
    return true;
}

bool X11PixelConverter::MakeChannel(std::uint32_t mask, Channel& channel) {
    if (mask == 0) {
        return false;
    }
    channel.shift = std::countr_zero(mask);
    const std::uint32_t bits = mask >> channel.shift;
    // One run of ones: a channel is contiguous.
    if ((bits & (bits + 1)) != 0 || std::popcount(bits) > kMaxChannelBits) {
        return false;
    }
    channel.max = bits;
    channel.scaled.resize(std::size_t{bits} + 1);
    for (std::uint32_t value = 0; value <= bits; ++value) {
        channel.scaled[value] = static_cast<std::uint8_t>((value * 255u + bits / 2) / bits);
    }
    return true;
}

std::uint32_t X11PixelConverter::ReadPixel(const std::uint8_t* pPixel, int bytes, bool lsbFirst) {
    std::uint32_t pixel = 0;
    for (int i = 0; i < bytes; ++i) {
        const int at = lsbFirst ? bytes - 1 - i : i;
        pixel = (pixel << 8) | pPixel[at];
    }
    return pixel;
}

bool X11PixelConverter::Convert(const X11PixelLayout& layout, const std::uint8_t* pData, std::uint32_t width,
                                std::uint32_t height, std::size_t bytesPerLine, std::vector<std::uint8_t>& out) {
    if (pData == nullptr || !IsSupported(layout)) {
        return false;
    }
    const int bytes = layout.bitsPerPixel / 8;
    if (bytesPerLine < std::size_t{width} * static_cast<std::size_t>(bytes)) {
        return false;
    }
    const bool bMapped = IsColorMapped(layout);
    Channel red;
    Channel green;
    Channel blue;
    if (!bMapped && !(MakeChannel(layout.redMask, red) && MakeChannel(layout.greenMask, green) &&
                      MakeChannel(layout.blueMask, blue))) {
        return false;
    }
    out.resize(std::size_t{width} * height * 4);
    std::uint8_t* pOut = out.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* pRow = pData + y * bytesPerLine;
        for (std::uint32_t x = 0; x < width; ++x, pOut += 4) {
            const std::uint32_t pixel =
                ReadPixel(pRow + std::size_t{x} * static_cast<std::size_t>(bytes), bytes, layout.lsbFirst);
            std::uint32_t bgra = 0;
            if (bMapped) {
                bgra = layout.palette[pixel & 0xFF] | kOpaque;
            } else {
                bgra = kOpaque | (std::uint32_t{red.scaled[(pixel & layout.redMask) >> red.shift]} << 16) |
                       (std::uint32_t{green.scaled[(pixel & layout.greenMask) >> green.shift]} << 8) |
                       blue.scaled[(pixel & layout.blueMask) >> blue.shift];
            }
            // Little-endian 32-bit, blue first.
            pOut[0] = static_cast<std::uint8_t>(bgra);
            pOut[1] = static_cast<std::uint8_t>(bgra >> 8);
            pOut[2] = static_cast<std::uint8_t>(bgra >> 16);
            pOut[3] = static_cast<std::uint8_t>(bgra >> 24);
        }
    }
    return true;
}

}  // namespace Platform
