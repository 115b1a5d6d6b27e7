#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrluneMessageBase.h"
#include "OrluneMessageType.h"

namespace orlune::test {

// Every type the factory makes, in ascending order.
std::vector<MessageType> AllMessageTypes();
// The wire messages among them (below 200).
std::vector<MessageType> WireMessageTypes();

// A message of that wire type whose every saved field holds a value other
// than its default, so that a field that is lost or misplaced shows.
std::shared_ptr<COrluneMessageBase> MakeSampleMessage(MessageType type);

// The bytes a memory storage holds after Save; empty when Save fails.
std::vector<std::uint8_t> SaveToBytes(const COrluneMessageBase& message);

// "4F 52 4C 4D" -> {0x4F, 0x52, 0x4C, 0x4D}; spaces are ignored.
std::vector<std::uint8_t> FromHex(const std::string& hex);
std::string ToHex(const std::vector<std::uint8_t>& bytes);

}  // namespace orlune::test
