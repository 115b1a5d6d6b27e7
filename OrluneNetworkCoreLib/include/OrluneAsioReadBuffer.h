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
// grows up to the limit.
//
// A message is either taken out of the buffer piece by piece (TakeInto), or
// framed where it lies: its bytes stay at the front of the unread ones until
// it is delivered and consumed, and MakeRoom keeps the whole of it in one
// piece of the buffer.
class COrluneAsioReadBuffer {
public:
    COrluneAsioReadBuffer(std::size_t initialSize, std::size_t limit);

    // Where the next read may write, and how much.
    std::uint8_t* FreeSpace() { return m_storage.Data() + m_nEnd; }
    std::size_t FreeSize() const { return m_nCapacity - m_nEnd; }
    // A read wrote count bytes into the free space.
    void Commit(std::size_t count) { m_nEnd += count; }

    // Bytes read and not yet taken, and the first of them.
    std::size_t Available() const { return m_nEnd - m_nBegin; }
    const std::uint8_t* Data() const { return m_storage.Data() + m_nBegin; }
    // Forgets the first count of the bytes read (at most all of them).
    void Consume(std::size_t count);
    // Appends up to count of the bytes read to message; returns how many.
    std::uint32_t TakeInto(std::vector<std::uint8_t>& message, std::uint32_t count);
    // Forgets the bytes read and not yet taken.
    void Clear();

    // Makes room for a read of wanted bytes when nothing is buffered, at
    // most up to the limit; never shrinks.
    void Reserve(std::size_t wanted);
    // Makes room for the next read when the unread bytes start a message of
    // whole bytes: afterwards the whole message fits behind its first byte,
    // whatever the limit, and the capacity has grown towards wanted bytes,
    // up to the limit. The unread bytes move to the front (once per move or
    // growth) only when the message would not fit where it starts or the
    // free space has shrunk below a quarter of the capacity, so that reads
    // stay large; never shrinks.
    void MakeRoom(std::size_t whole, std::size_t wanted);
    std::size_t Capacity() const { return m_nCapacity; }

private:
    COrluneMappedBytes m_storage;
    std::size_t m_nCapacity;
    std::size_t m_nLimit;
    std::size_t m_nBegin = 0;
    std::size_t m_nEnd = 0;
};
