#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The read buffer of a TCP socket: allocated and zero-filled once, reused for
// every message. The pending read holds a second reference to it.
class COrluneAsioReadBuffer {
public:
    explicit COrluneAsioReadBuffer(std::size_t size) : m_vecBuffer(size, 0) {}

    std::vector<std::uint8_t>& GetBuffer() { return m_vecBuffer; }
    const std::vector<std::uint8_t>& GetBuffer() const { return m_vecBuffer; }

private:
    std::vector<std::uint8_t> m_vecBuffer;
};
