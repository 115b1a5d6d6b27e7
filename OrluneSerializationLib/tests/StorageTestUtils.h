#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "OrluneMemStorage.h"

namespace orlune_test {

using Bytes = std::vector<std::uint8_t>;

// The written bytes of a memory storage.
inline Bytes WrittenBytes(COrluneMemStorage& storage) {
    std::uint32_t count = 0;
    storage.GetWrittenBytesCount(count);
    const std::uint8_t* data = storage.GetAsMemoryBuffer();
    return data == nullptr ? Bytes{} : Bytes(data, data + count);
}

inline std::uint32_t WrittenCount(const IOrluneStorage& storage) {
    std::uint32_t count = 0xDEADBEEF;
    storage.GetWrittenBytesCount(count);
    return count;
}

inline std::uint32_t ReadPosition(const IOrluneStorage& storage) {
    std::uint32_t count = 0xDEADBEEF;
    storage.GetReadBytesCount(count);
    return count;
}

// A malloc'd copy, for storages that take ownership of their bytes.
inline std::uint8_t* MallocCopy(const Bytes& bytes) {
    auto* data = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty()) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    return data;
}

inline Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Records the allocation hooks, and fills fresh memory with 0xCD so that
// bytes nobody wrote are visible.
class CTracingMemStorage : public COrluneMemStorage {
public:
    using COrluneMemStorage::COrluneMemStorage;

    std::vector<std::uint32_t> allocs;
    std::vector<std::uint32_t> reallocs;
    int frees = 0;

    std::uint8_t* AllocBuffer(std::uint32_t size) noexcept override {
        allocs.push_back(size);
        std::uint8_t* data = COrluneMemStorage::AllocBuffer(size);
        if (data != nullptr) {
            std::memset(data, 0xCD, size);
            m_nKnownSize = size;
        }
        return data;
    }
    std::uint8_t* ReallocBuffer(std::uint8_t* buffer, std::uint32_t newSize) noexcept override {
        reallocs.push_back(newSize);
        std::uint8_t* data = COrluneMemStorage::ReallocBuffer(buffer, newSize);
        if (data != nullptr && m_nKnownSize != 0 && newSize > m_nKnownSize) {
            std::memset(data + m_nKnownSize, 0xCD, newSize - m_nKnownSize);
            m_nKnownSize = newSize;
        }
        return data;
    }
    void FreeBuffer(std::uint8_t* buffer) noexcept override {
        ++frees;
        COrluneMemStorage::FreeBuffer(buffer);
    }
    // Size of a buffer handed in from outside, for the fill of later growth
    // (0: unknown, growth is not filled).
    void SetKnownSize(std::uint32_t size) { m_nKnownSize = size; }

private:
    std::uint32_t m_nKnownSize = 0;
};

}  // namespace orlune_test
