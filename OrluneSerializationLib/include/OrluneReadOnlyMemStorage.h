#pragma once

#include <cstdint>
#include <string>

#include "OrluneMemStorage.h"

// A reading view over bytes that belong to the caller, who keeps them alive
// for the storage's lifetime. Every write fails; the bytes are never grown,
// changed or freed. All size bytes count as written.
class COrluneReadOnlyMemStorage : public COrluneMemStorage {
public:
    COrluneReadOnlyMemStorage(const std::uint8_t* data, std::uint32_t size, std::uint32_t step) noexcept;
    ~COrluneReadOnlyMemStorage() override;

    bool WriteBYTE(std::uint8_t value) noexcept override;
    bool WriteCHAR(std::int8_t value) noexcept override;
    bool WriteWORD(std::uint16_t value) noexcept override;
    bool WriteSHORT(std::int16_t value) noexcept override;
    bool WriteLONG(std::int32_t value) noexcept override;
    bool WriteLONG(std::int64_t value) noexcept override;
    bool WriteDWORD(std::uint32_t value) noexcept override;
    bool WriteQWORD(std::uint64_t value) noexcept override;
    bool WriteFloat(float value) noexcept override;
    bool WriteDouble(double value) noexcept override;
    bool WriteBytes(const void* data, std::uint32_t length) noexcept override;
    bool WriteString(const std::string& value) noexcept override;
    bool WriteWstring(const orlune::q_string& value) noexcept override;
    bool WriteBool(bool value) noexcept override;

    bool SetWrittenBytesCount(std::uint32_t count) noexcept override;

    std::uint8_t* AllocBuffer(std::uint32_t size) noexcept override;
    std::uint8_t* ReallocBuffer(std::uint8_t* buffer, std::uint32_t newSize) noexcept override;
    void FreeBuffer(std::uint8_t* buffer) noexcept override;
    bool GrowBuffer(std::uint32_t amount) noexcept override;
};
