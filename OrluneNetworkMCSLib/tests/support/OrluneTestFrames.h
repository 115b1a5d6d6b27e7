#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneMemStorage.h"
#include "OrluneMessageBase.h"

namespace orlune::test {

// The wire bytes of a message, as a link would send them.
inline std::vector<std::uint8_t> FrameOf(const COrluneMessageBase& message) {
    COrluneMemStorage storage;
    if (!message.Save(storage)) {
        return {};
    }
    std::uint32_t count = 0;
    storage.GetWrittenBytesCount(count);
    const std::uint8_t* bytes = storage.GetAsMemoryBuffer();
    return std::vector<std::uint8_t>(bytes, bytes + count);
}

// A hand-made frame: the 11-byte header with these fields (little-endian)
// followed by `body` bytes of 0xAB.
inline std::vector<std::uint8_t> RawFrame(std::uint32_t magic, std::uint32_t size, std::uint16_t type,
                                          std::uint8_t version, std::uint32_t body = 0) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(magic >> (8 * i)));
    }
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    }
    bytes.push_back(static_cast<std::uint8_t>(type));
    bytes.push_back(static_cast<std::uint8_t>(type >> 8));
    bytes.push_back(version);
    bytes.insert(bytes.end(), body, 0xAB);
    return bytes;
}

inline void Append(std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& frame) {
    stream.insert(stream.end(), frame.begin(), frame.end());
}

}  // namespace orlune::test
