#pragma once

#include <cstdint>
#include <string>

#include "OrluneMemStorage.h"
#include "OrluneMessageBase.h"

// A message that is also a memory storage: the producer writes the
// parameters of a requested change, the component's queue thread reads them
// back in the same order.
class COrluneEventMemoryStorage : public COrluneMessageBase, public COrluneMemStorage {
public:
    COrluneEventMemoryStorage();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;
    virtual std::uint32_t GetType() const;

    // The kind of the parameters in the storage.
    std::uint32_t m_nType = 0;
};
