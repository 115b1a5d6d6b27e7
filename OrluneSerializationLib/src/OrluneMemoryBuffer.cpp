#include "OrluneMemoryBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "OrluneSerializationLimits.h"

COrluneMemoryBuffer::COrluneMemoryBuffer(std::uint32_t initialCapacity) {
    if (initialCapacity != 0) {
        GrowBuffer(initialCapacity);
    }
}

COrluneMemoryBuffer::COrluneMemoryBuffer(const COrluneMemoryBuffer& other) {
    *this = other;
}

COrluneMemoryBuffer& COrluneMemoryBuffer::operator=(const COrluneMemoryBuffer& other) {
    if (this != &other) {
        m_nLength = 0;
        WriteBytes(other.m_pData, other.m_nLength);
    }
    return *this;
}

COrluneMemoryBuffer::COrluneMemoryBuffer(COrluneMemoryBuffer&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_nCapacity(std::exchange(other.m_nCapacity, 0)),
      m_nLength(std::exchange(other.m_nLength, 0)) {}

COrluneMemoryBuffer& COrluneMemoryBuffer::operator=(COrluneMemoryBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nCapacity = std::exchange(other.m_nCapacity, 0);
        m_nLength = std::exchange(other.m_nLength, 0);
    }
    return *this;
}

COrluneMemoryBuffer::~COrluneMemoryBuffer() {
    Release();
}

void COrluneMemoryBuffer::Release() noexcept {
    std::free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nLength = 0;
}

bool COrluneMemoryBuffer::GrowBuffer(std::uint32_t n) {
    if (std::uint64_t{m_nCapacity} + n > orlune::limits::kStorageBytes) {
        return false;
    }
    if (n == 0) {
        // realloc to the same size gains nothing, and realloc to 0 bytes
        // would free the block.
        return true;
    }
    void* grown = std::realloc(m_pData, m_nCapacity + n);
    if (grown == nullptr) {
        return false;
    }
    m_pData = static_cast<std::uint8_t*>(grown);
    m_nCapacity += n;
    return true;
}

bool COrluneMemoryBuffer::WriteBytes(const void* source, std::uint32_t n) {
    if (source == nullptr || n == 0) {
        return false;
    }
    // Grows by exactly n, not by the shortfall.
    if (std::uint64_t{m_nLength} + n > m_nCapacity && !GrowBuffer(n)) {
        return false;
    }
    std::memcpy(m_pData + m_nLength, source, n);
    m_nLength += n;
    return true;
}

bool COrluneMemoryBuffer::SetLength(std::uint32_t length) {
    if (length > m_nCapacity) {
        return false;
    }
    m_nLength = length;
    return true;
}
