#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneMemStorage.h"

// A memory storage holding finished bytes, as a socket gets a saved message.
inline std::shared_ptr<COrluneBaseStorage> OrluneTestStorage(const std::vector<std::uint8_t>& bytes) {
    auto storage = std::make_shared<COrluneMemStorage>();
    if (!bytes.empty()) {
        storage->WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    return storage;
}
