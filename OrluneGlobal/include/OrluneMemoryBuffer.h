#pragma once

#include <cstdint>

// A growable byte block carried inside messages (channel data, data
// containers, pictures, tiles, file chunks) and image pixels. The block is
// allocated with realloc and released with free.
class COrluneMemoryBuffer {
public:
    COrluneMemoryBuffer() = default;
    explicit COrluneMemoryBuffer(std::uint32_t initialCapacity);
    COrluneMemoryBuffer(const COrluneMemoryBuffer& other);
    COrluneMemoryBuffer& operator=(const COrluneMemoryBuffer& other);
    COrluneMemoryBuffer(COrluneMemoryBuffer&& other) noexcept;
    COrluneMemoryBuffer& operator=(COrluneMemoryBuffer&& other) noexcept;
    ~COrluneMemoryBuffer();

    // Grows the capacity by exactly n bytes, keeping the content; the
    // length is never touched. False (nothing changed) on failure or when
    // the capacity would pass the largest 32-bit count.
    bool GrowBuffer(std::uint32_t n);

    // Appends n bytes at the current length, growing by exactly n when they
    // do not fit. False for a null source or n == 0.
    bool WriteBytes(const void* source, std::uint32_t n);

    std::uint8_t* GetData() const { return m_pData; }
    std::uint32_t GetCapacity() const { return m_nCapacity; }
    std::uint32_t GetLength() const { return m_nLength; }
    // Sets how many bytes from offset 0 count as written; refused beyond the
    // capacity.
    bool SetLength(std::uint32_t length);

private:
    void Release() noexcept;

    std::uint8_t* m_pData = nullptr;
    std::uint32_t m_nCapacity = 0;
    std::uint32_t m_nLength = 0;
};
