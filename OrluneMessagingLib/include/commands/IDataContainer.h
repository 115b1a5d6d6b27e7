#pragma once

#include <cstdint>
#include <memory>
#include <string>

class COrluneMemoryBuffer;

// The read-only view of a block of application data that a peer sent; the
// controllers hand it to the applications' event sinks.
class IDataContainer {
public:
    virtual ~IDataContainer() = default;
    virtual std::uint32_t GetType() const = 0;
    virtual std::uint32_t GetSize() const = 0;
    // False, out untouched, when there is no data; otherwise out shares it.
    virtual bool GetData(std::shared_ptr<const COrluneMemoryBuffer>& out) const = 0;
    // The id of the student the data came from.
    virtual std::string GetId() const = 0;
};
