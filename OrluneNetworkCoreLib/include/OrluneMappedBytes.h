#pragma once

#include <cstddef>
#include <cstdint>

// A block of bytes of its own, taken straight from the system as an
// anonymous mapping and given back to it when the block goes. Unlike the
// heap, which keeps freed blocks for later, this returns a closed
// connection's buffer at once; a page costs memory only once written.
// The bytes start unset. Throws std::bad_alloc when the system refuses.
class COrluneMappedBytes {
public:
    COrluneMappedBytes() = default;
    explicit COrluneMappedBytes(std::size_t size);
    ~COrluneMappedBytes();

    COrluneMappedBytes(COrluneMappedBytes&& other) noexcept;
    COrluneMappedBytes& operator=(COrluneMappedBytes&& other) noexcept;
    COrluneMappedBytes(const COrluneMappedBytes&) = delete;
    COrluneMappedBytes& operator=(const COrluneMappedBytes&) = delete;

    std::uint8_t* Data() const { return m_pData; }
    std::size_t Size() const { return m_nSize; }

private:
    void Release() noexcept;

    std::uint8_t* m_pData = nullptr;
    std::size_t m_nSize = 0;
};
