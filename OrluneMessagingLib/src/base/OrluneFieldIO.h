#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneBaseStorage.h"

class COrluneMemoryBuffer;

// Field encodings that several messages share.
namespace orlune {

// One byte widened into an enumeration; the member is assigned only when the
// byte was read.
template <class Enum>
bool ReadByteEnum(COrluneBaseStorage& storage, Enum& member) {
    std::uint8_t value = 0;
    if (!storage.ReadBYTE(value)) {
        return false;
    }
    member = static_cast<Enum>(value);
    return true;
}

// A DWORD into an enumeration through a temporary that starts at 0; the
// member is assigned whether or not the read succeeded.
template <class Enum>
bool ReadDwordEnum(COrluneBaseStorage& storage, Enum& member) {
    std::uint32_t value = 0;
    const bool result = storage.ReadDWORD(value);
    member = static_cast<Enum>(value);
    return result;
}

// A list: the item count as a DWORD (the size cut to 32 bits), then that
// many items.
template <class T, class WriteOne>
bool WriteList(COrluneBaseStorage& storage, const std::vector<T>& items, WriteOne writeOne) {
    const auto count = static_cast<std::uint32_t>(items.size());
    bool result = storage.WriteItem(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        result &= writeOne(items[i]);
    }
    return result;
}

// Appends the items of a list to what the vector holds. The count comes from
// the peer and may claim billions of items: nothing is reserved by it, and
// the first item that cannot be read ends the list, so a list never costs
// more than the bytes that really arrived.
template <class T, class ReadOne>
bool ReadList(COrluneBaseStorage& storage, std::vector<T>& items, ReadOne readOne) {
    std::uint32_t count = 0;
    if (!storage.ReadItem(count)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        T item{};
        if (!readOne(item)) {
            return false;
        }
        items.push_back(item);
    }
    return true;
}

// A byte block behind its length: the DWORD length of the buffer (0 without
// one), then the bytes when there are any.
bool WriteBlock(COrluneBaseStorage& storage, const COrluneMemoryBuffer* buffer);

// Reads what WriteBlock wrote into a new buffer of exactly that many bytes,
// which replaces the buffer held: a length of 0 leaves no buffer. The bytes
// are located in the storage first, so a length from the wire never reserves
// memory for bytes that did not arrive; then buffer is empty and the result
// false.
bool ReadBlock(COrluneBaseStorage& storage, std::shared_ptr<COrluneMemoryBuffer>& buffer);

}  // namespace orlune
