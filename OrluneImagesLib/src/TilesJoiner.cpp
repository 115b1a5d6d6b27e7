#include "TilesJoiner.h"

#include <algorithm>

#include "OrluneMemoryBuffer.h"

CTilesJoiner::CTilesJoiner()
    : m_frame(orlune::eImageRaw), m_decompressor(orlune::MakeJpegDecompressor()), m_decoded(orlune::eImageRaw) {}

CTilesJoiner::~CTilesJoiner() = default;

bool CTilesJoiner::Init(std::uint32_t width, std::uint32_t height, std::uint32_t originX, std::uint32_t originY,
                        std::uint16_t bitsPerPixel, orlune::Rect clip) {
    if (!m_frame.IsEmpty() && width == m_frame.GetWidth() && height == m_frame.GetHeight() &&
        bitsPerPixel == m_frame.GetPixelDepth() && originX == m_nOriginX && originY == m_nOriginY && clip == m_clip) {
        return true;
    }
    if (width == 0 || height == 0 || bitsPerPixel != 32 || width > kMaxFrameSide || height > kMaxFrameSide ||
        std::uint64_t{width} * height * 4 > kMaxFrameBytes || clip.right < clip.left || clip.bottom < clip.top) {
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
    if (tile->GetGridRow() < 0 || tile->GetGridCol() < 0 || width == 0 || height == 0 || width > kMaxTileSide ||
        height > kMaxTileSide) {
        return false;
    }
    const std::uint32_t x = width * static_cast<std::uint32_t>(tile->GetGridCol());
    const std::uint32_t y = height * static_cast<std::uint32_t>(tile->GetGridRow());
    if (x >= m_frame.GetWidth() || y >= m_frame.GetHeight()) {
        return false;
    }
    if (x + width <= m_frame.GetWidth() && y + height <= m_frame.GetHeight()) {
        return DecodeInPlace(*tile, x, y);
    }
    // Decoding checks the stream against the tile's recorded size and depth.
    const OrluneImage encoded(static_cast<const IOrluneImage&>(*tile));
    if (!encoded.GetRawFromJpeg(m_decompressor.get(), m_decoded)) {
        return false;
    }
    return m_frame.CollateOn(m_decoded, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 0, 0);
}

bool CTilesJoiner::DecodeInPlace(const IOrluneTile& tile, std::uint32_t x, std::uint32_t y) {
    const std::shared_ptr<COrluneMemoryBuffer> stream = tile.GetPixelData();
    if (m_decompressor == nullptr || tile.GetType() != orlune::eImageJpeg || tile.GetPixelDepth() != 32 || !stream ||
        stream->GetLength() == 0) {
        return false;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    // Only a stream of exactly the recorded size may be written into the
    // frame, which has room for that and no more.
    if (tjDecompressHeader2(m_decompressor.get(), stream->GetData(), stream->GetLength(), &width, &height,
                            &subsampling) != 0 ||
        width != tile.GetWidth() || height != tile.GetHeight()) {
        return false;
    }
    const std::size_t stride = std::size_t{m_frame.GetWidth()} * 4;
    std::uint8_t* target = m_frame.GetPixelData()->GetData() + y * stride + std::size_t{x} * 4;
    return tjDecompress2(m_decompressor.get(), stream->GetData(), stream->GetLength(), target, width,
                         static_cast<int>(stride), height, TJPF_BGRA, TJFLAG_ACCURATEDCT) == 0;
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
