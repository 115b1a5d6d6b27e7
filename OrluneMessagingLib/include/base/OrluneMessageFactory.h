#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "OrluneMessageBase.h"
#include "OrluneMessageType.h"

class COrluneBaseStorage;

// The only way the system makes message objects, measures a message in a
// partly received buffer and rebuilds one from received bytes.
class COrluneMessageFactory {
public:
    // A new default object of the type's class; empty for an unassigned type.
    static std::shared_ptr<COrluneMessageBase> CreateMessage(orlune::MessageType type);
    // The same as the class the caller expects; empty when the type's class
    // is not a T.
    template <typename T>
    static std::shared_ptr<T> CreateMessageAs(orlune::MessageType type) {
        return std::dynamic_pointer_cast<T>(CreateMessage(type));
    }
    // Rebuilds the message whose header starts at the read position.
    static std::shared_ptr<COrluneMessageBase> CreateMessage(COrluneBaseStorage& storage);
    // The type in the header at the read position, which stays where it was;
    // 0 for no valid header.
    static orlune::MessageType GetMessageType(COrluneBaseStorage& storage);
    // Rebuilds the message held in the first count bytes, reading them in
    // place (a received vector or a view of a read buffer).
    static std::shared_ptr<COrluneMessageBase> CreateMessage(std::span<const std::uint8_t> bytes, std::uint32_t count);
    // The total size the header announces, or 0; framing asks only once
    // 11 bytes are there.
    static std::uint32_t GetMessageSize(std::span<const std::uint8_t> bytes, std::uint32_t count);
};
