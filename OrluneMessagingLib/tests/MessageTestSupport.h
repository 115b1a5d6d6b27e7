#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "IOrluneTile.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageType.h"

namespace orlune::test {

// Every type the factory makes, in ascending order, found by asking it.
std::vector<MessageType> AllMessageTypes();
// Every type of the message catalogue, in its order.
std::vector<MessageType> CatalogueTypes();
// The wire messages of the catalogue (below 200).
std::vector<MessageType> WireMessageTypes();

// A message of that wire type whose every saved field holds a value other
// than its default, so that a field that is lost or misplaced shows; empty
// for a type that has no sample here (local events have none; every wire
// type of the catalogue must have one).
std::shared_ptr<COrluneMessageBase> MakeSampleMessage(MessageType type);

// The message as the class the test expects; throws when it is another one.
template <class T>
T& As(const std::shared_ptr<COrluneMessageBase>& message) {
    T* typed = dynamic_cast<T*>(message.get());
    if (typed == nullptr) {
        throw std::logic_error("message of the wrong class");
    }
    return *typed;
}

// A new buffer holding exactly these bytes.
std::shared_ptr<COrluneMemoryBuffer> BufferOf(const std::vector<std::uint8_t>& bytes);

// A JPEG tile at that grid position, with that size and depth; its picture
// bytes are set only when there are any.
std::shared_ptr<IOrluneTile> MakeJpegTile(std::int8_t row, std::int8_t col, std::uint16_t width, std::uint16_t height,
                                          std::uint8_t depth, const std::vector<std::uint8_t>& pixels);

// The bytes a memory storage holds after Save; empty when Save fails.
std::vector<std::uint8_t> SaveToBytes(const COrluneMessageBase& message);

// What a demo sender writes to announce a picture of width x height, then
// its frame end and a cursor at x = marker: once the receiver has handled
// the cursor, it has decided on the geometry.
std::vector<std::vector<std::uint8_t>> DemoGeometryProbe(std::uint16_t width, std::uint16_t height,
                                                         std::int16_t marker);

// "4F 52 4C 4D" -> {0x4F, 0x52, 0x4C, 0x4D}; spaces are ignored.
std::vector<std::uint8_t> FromHex(const std::string& hex);
std::string ToHex(const std::vector<std::uint8_t>& bytes);

}  // namespace orlune::test
