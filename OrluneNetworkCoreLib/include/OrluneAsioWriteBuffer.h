#pragma once

#include <memory>
#include <utility>

class COrluneBaseStorage;

// Travels inside a send completion and keeps the storage whose bytes are
// being sent alive until the completion has run.
class COrluneAsioWriteBuffer {
public:
    explicit COrluneAsioWriteBuffer(std::shared_ptr<COrluneBaseStorage> storage) : m_spStorage(std::move(storage)) {}

    const std::shared_ptr<COrluneBaseStorage>& GetStorage() const { return m_spStorage; }

private:
    std::shared_ptr<COrluneBaseStorage> m_spStorage;
};
