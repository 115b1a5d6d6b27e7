#include "OrluneMappedBytes.h"

#include <sys/mman.h>

#include <new>
#include <utility>

COrluneMappedBytes::COrluneMappedBytes(std::size_t size) {
    if (size == 0) {
        return;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    m_pData = static_cast<std::uint8_t*>(mapped);
    m_nSize = size;
}

COrluneMappedBytes::~COrluneMappedBytes() {
    Release();
}

COrluneMappedBytes::COrluneMappedBytes(COrluneMappedBytes&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_nSize(std::exchange(other.m_nSize, 0)) {}

COrluneMappedBytes& COrluneMappedBytes::operator=(COrluneMappedBytes&& other) noexcept {
    if (this != &other) {
        Release();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nSize = std::exchange(other.m_nSize, 0);
    }
    return *this;
}

void COrluneMappedBytes::Release() noexcept {
    if (m_pData != nullptr) {
        ::munmap(m_pData, m_nSize);
        m_pData = nullptr;
        m_nSize = 0;
    }
}
