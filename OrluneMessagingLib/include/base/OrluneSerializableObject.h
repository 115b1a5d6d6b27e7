#pragma once

#include <cstdint>
#include <string>

class COrluneBaseStorage;

// An object that writes itself into, and reads itself from, the positional
// typed stream of a storage.
class COrluneSerializableObject {
public:
    virtual ~COrluneSerializableObject() = default;

    virtual bool Load(COrluneBaseStorage& storage) = 0;
    virtual bool Save(COrluneBaseStorage& storage) const = 0;
    // Appends a readable description to text.
    virtual void Trace(std::string& text) const = 0;
    // The number of bytes Save writes, measured without keeping any bytes;
    // false when Save fails.
    virtual bool GetSerializationSize(std::uint32_t& size) const;
};
