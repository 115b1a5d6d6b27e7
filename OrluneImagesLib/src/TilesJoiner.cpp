#include "TilesJoiner.h"

#include <algorithm>
#include <cstring>

#include "OrluneMemoryBuffer.h"

namespace {

// The width and height in a JPEG stream's frame header, found by walking
// its markers from the start of the image; false when the stream is cut
// short, malformed, or reaches its scan without a frame header. Only what
// the frame header says is read: decoding itself is left to the library,
// which never writes more than the size it is given.
bool ReadJpegSize(const std::uint8_t* data, std::size_t length, std::uint32_t& width, std::uint32_t& height) {
    if (length < 2 || data[0] != 0xFF || data[1] != 0xD8) {
        return false;
    }
    std::size_t at = 2;
    while (at + 2 <= length) {
        if (data[at] != 0xFF) {
            return false;
        }
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // a fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a segment
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || at + 4 > length) {
            return false;
        }
        const std::size_t size = (std::size_t{data[at + 2]} << 8) | data[at + 3];
        if (size < 2 || size > length - at - 2) {
            return false;
        }
        // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (size < 7) {
                return false;
            }
            height = (std::uint32_t{data[at + 5]} << 8) | data[at + 6];
            width = (std::uint32_t{data[at + 7]} << 8) | data[at + 8];
            return true;
        }
        at += 2 + size;
    }
    return false;
}

}  // namespace

CTilesJoiner::CTilesJoiner() : m_frame(orlune::eImageRaw), m_decompressor(orlune::MakeJpegDecompressor()) {}

CTilesJoiner::~CTilesJoiner() = default;

bool CTilesJoiner::Init(std::uint32_t width, std::uint32_t height, std::uint32_t originX, std::uint32_t originY,
                        std::uint16_t bitsPerPixel, orlune::Rect clip) {
    if (!m_frame.IsEmpty() && width == m_frame.GetWidth() && height == m_frame.GetHeight() &&
        bitsPerPixel == m_frame.GetPixelDepth() && originX == m_nOriginX && originY == m_nOriginY && clip == m_clip) {
        return true;
    }
    if (width == 0 || height == 0 || bitsPerPixel != 32 || width > orlune::limits::kJoinedFrameSide ||
        height > orlune::limits::kJoinedFrameSide ||
        std::uint64_t{width} * height * 4 > orlune::limits::kJoinedFrameBytes || clip.right < clip.left ||
        clip.bottom < clip.top) {
        return false;
    }
    m_clip = clip;
    m_frame =
        OrluneImage::CreateRawImage(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 32, true);
    m_nOriginX = originX;
    m_nOriginY = originY;
    return !m_frame.IsEmpty();
}

bool CTilesJoiner::UpdateTile(const std::shared_ptr<IOrluneTile>& tile) {
    if (!tile || m_frame.IsEmpty()) {
        return false;
    }
    const std::uint32_t width = tile->GetWidth();
    const std::uint32_t height = tile->GetHeight();
    if (tile->GetGridRow() < 0 || tile->GetGridCol() < 0 || width == 0 || height == 0 ||
        width > orlune::limits::kJoinedTileSide || height > orlune::limits::kJoinedTileSide) {
        return false;
    }
    const std::uint32_t x = width * static_cast<std::uint32_t>(tile->GetGridCol());
    const std::uint32_t y = height * static_cast<std::uint32_t>(tile->GetGridRow());
    if (x >= m_frame.GetWidth() || y >= m_frame.GetHeight()) {
        return false;
    }
    const std::shared_ptr<COrluneMemoryBuffer> stream = tile->GetPixelData();
    std::uint32_t streamWidth = 0;
    std::uint32_t streamHeight = 0;
    // Only a stream whose frame header gives exactly the recorded size is
    // decoded: the library would scale a larger one down to fit.
    if (m_decompressor == nullptr || tile->GetType() != orlune::eImageJpeg || tile->GetPixelDepth() != 32 || !stream ||
        stream->GetLength() == 0 || !ReadJpegSize(stream->GetData(), stream->GetLength(), streamWidth, streamHeight) ||
        streamWidth != width || streamHeight != height) {
        return false;
    }
    const std::size_t stride = std::size_t{m_frame.GetWidth()} * 4;
    std::uint8_t* place = m_frame.GetPixelData()->GetData() + y * stride + std::size_t{x} * 4;
    if (x + width <= m_frame.GetWidth() && y + height <= m_frame.GetHeight()) {
        // Wholly inside: straight into its place.
        return Decode(*stream, place, width, stride, height);
    }
    // Reaching past the right or bottom edge: decoded aside, and the part
    // inside the frame copied.
    const std::size_t row = std::size_t{width} * 4;
    m_vecDecoded.resize(row * height);
    if (!Decode(*stream, m_vecDecoded.data(), width, row, height)) {
        return false;
    }
    const std::size_t across = std::size_t{std::min(width, m_frame.GetWidth() - x)} * 4;
    const std::uint32_t down = std::min(height, m_frame.GetHeight() - y);
    for (std::uint32_t line = 0; line < down; ++line) {
        std::memcpy(place + line * stride, m_vecDecoded.data() + line * row, across);
    }
    return true;
}

bool CTilesJoiner::Decode(const COrluneMemoryBuffer& stream, std::uint8_t* target, std::uint32_t width,
                          std::size_t stride, std::uint32_t height) {
    return tjDecompress2(m_decompressor.get(), stream.GetData(), stream.GetLength(), target, static_cast<int>(width),
                         static_cast<int>(stride), static_cast<int>(height), TJPF_BGRA, TJFLAG_ACCURATEDCT) == 0;
}

std::uint32_t CTilesJoiner::GetOrigin() const {
    return (m_nOriginX & 0xFFFFu) | ((m_nOriginY & 0xFFFFu) << 16);
}

std::unique_ptr<IOrluneImage> CTilesJoiner::GetFrameCopy() const {
    if (m_frame.IsEmpty()) {
        return nullptr;
    }
    const std::int64_t frameWidth = m_frame.GetWidth();
    const std::int64_t frameHeight = m_frame.GetHeight();
    const std::int64_t x = std::clamp<std::int64_t>(std::int64_t{m_clip.left} + m_nOriginX, 0, frameWidth);
    const std::int64_t y = std::clamp<std::int64_t>(std::int64_t{m_clip.top} + m_nOriginY, 0, frameHeight);
    const std::int64_t wanted = m_clip.right == m_clip.left ? frameWidth - x : std::int64_t{m_clip.right} - m_clip.left;
    const std::int64_t wantedHeight =
        m_clip.bottom == m_clip.top ? frameHeight - y : std::int64_t{m_clip.bottom} - m_clip.top;
    const std::int64_t width = std::min(wanted, frameWidth - x);
    const std::int64_t height = std::min(wantedHeight, frameHeight - y);
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    auto copy = std::make_unique<OrluneImage>(orlune::eImageRaw);
    if (!m_frame.GetCroppedImage(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                                 static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), *copy)) {
        return nullptr;
    }
    return copy;
}

bool CTilesJoiner::Reset() {
    m_frame.Reset();
    m_clip = orlune::Rect{};
    m_nOriginX = 0;
    m_nOriginY = 0;
    return m_frame.IsEmpty();
}
