#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "OrluneMappedBytes.h"

// Bytes a TCP socket read from the kernel and has not yet handed to the
// message being framed. One read takes whatever the kernel has, up to the
// free space, so many small messages cost a single system call.
//
// The storage is a mapping of its own, never zero-filled: the kernel backs a
// page only once a read writes it, so an idle connection costs little more
// than the address range, and a closed one gives its pages back at once
// rather than leaving them in the heap. It starts at the initial size and
// grows, only while empty, up to the limit.
class COrluneAsioReadBuffer {
public:
    COrluneAsioReadBuffer(std::size_t initialSize, std::size_t limit);

    // Where the next read may write, and how much.
    std::uint8_t* FreeSpace() { return m_storage.Data() + m_nEnd; }
    std::size_t FreeSize() const { return m_nCapacity - m_nEnd; }
    // A read wrote count bytes into the free space.
    void Commit(std::size_t count) { m_nEnd += count; }

    // Bytes read and not yet taken.
    std::size_t Available() const { return m_nEnd - m_nBegin; }
    // Appends up to count of the bytes read to message; returns how many.
    std::uint32_t TakeInto(std::vector<std::uint8_t>& message, std::uint32_t count);
    // Forgets the bytes read and not yet taken.
    void Clear();

    // Makes room for a read of wanted bytes when nothing is buffered, at
    // most up to the limit; never shrinks.
    void Reserve(std::size_t wanted);
    std::size_t Capacity() const { return m_nCapacity; }

private:
    COrluneMappedBytes m_storage;
    std::size_t m_nCapacity;
    std::size_t m_nLimit;
    std::size_t m_nBegin = 0;
    std::size_t m_nEnd = 0;
};
