#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneBaseStorage.h"

// A storage that only holds finished bytes, as a socket sees a saved message.
class COrluneTestBytesStorage : public COrluneBaseStorage {
public:
    explicit COrluneTestBytesStorage(std::vector<std::uint8_t> bytes) : m_vecBytes(std::move(bytes)) {}

    std::uint8_t* GetAsMemoryBuffer() override { return m_vecBytes.empty() ? nullptr : m_vecBytes.data(); }
    bool GetWrittenBytesCount(std::uint32_t& count) const override {
        count = static_cast<std::uint32_t>(m_vecBytes.size());
        return true;
    }

    static std::shared_ptr<COrluneBaseStorage> Make(std::vector<std::uint8_t> bytes) {
        return std::make_shared<COrluneTestBytesStorage>(std::move(bytes));
    }

private:
    std::vector<std::uint8_t> m_vecBytes;
};
