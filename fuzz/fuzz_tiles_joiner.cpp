// Drives the tile joiner with the values a demo sender controls: one frame
// geometry, then tiles with their grid place, size, depth and JPEG bytes, and
// a copy of the visible frame at the end. Every value is read little-endian
// from the front of the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "OrluneTile.h"
#include "TilesJoiner.h"

namespace {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_pData(data), m_nLeft(size) {}

    template <typename T>
    T Read() {
        T value{};
        const std::size_t n = std::min(sizeof(T), m_nLeft);
        std::memcpy(&value, m_pData, n);
        m_pData += n;
        m_nLeft -= n;
        return value;
    }

    const std::uint8_t* Take(std::size_t& n) {
        n = std::min(n, m_nLeft);
        const std::uint8_t* bytes = m_pData;
        m_pData += n;
        m_nLeft -= n;
        return bytes;
    }

    std::size_t Left() const { return m_nLeft; }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nLeft;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader reader(data, size);
    CTilesJoiner joiner;
    const std::uint32_t width = reader.Read<std::uint16_t>();
    const std::uint32_t height = reader.Read<std::uint16_t>();
    const std::uint32_t originX = reader.Read<std::uint32_t>();
    const std::uint32_t originY = reader.Read<std::uint32_t>();
    const std::uint16_t depth = reader.Read<std::uint16_t>();
    orlune::Rect clip;
    clip.left = reader.Read<std::int16_t>();
    clip.top = reader.Read<std::int16_t>();
    clip.right = reader.Read<std::int16_t>();
    clip.bottom = reader.Read<std::int16_t>();
    joiner.Init(width, height, originX, originY, depth, clip);

    while (reader.Left() > 0) {
        auto tile = std::make_shared<OrluneTile>(orlune::eImageJpeg);
        tile->SetGridRow(reader.Read<std::int8_t>());
        tile->SetGridCol(reader.Read<std::int8_t>());
        tile->SetWidth(reader.Read<std::uint16_t>());
        tile->SetHeight(reader.Read<std::uint16_t>());
        tile->SetPixelDepth(reader.Read<std::uint8_t>());
        std::size_t length = reader.Read<std::uint16_t>();
        const std::uint8_t* bytes = reader.Take(length);
        if (length > 0) {
            tile->SetPixelData(bytes, static_cast<std::uint32_t>(length));
        }
        joiner.UpdateTile(tile);
    }
    const std::unique_ptr<IOrluneImage> frame = joiner.GetFrameCopy();
    if (frame && frame->IsEmpty()) {
        __builtin_trap();
    }
    joiner.GetOrigin();
    return 0;
}
