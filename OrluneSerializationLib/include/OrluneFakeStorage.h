#pragma once

#include <cstdint>
#include <string>

#include "OrluneBaseStorage.h"

// Keeps no bytes: counts how many bytes the same writes would produce in a
// memory storage, so that a message learns its size before writing it. A
// write that would take the count past 32 bits fails, as it would there.
class COrluneFakeStorage : public COrluneBaseStorage {
public:
    COrluneFakeStorage() = default;

    // False, so that measuring a message does not measure again.
    bool IsSerializable() override;

    bool WriteBYTE(std::uint8_t value) override;
    bool WriteCHAR(std::int8_t value) override;
    bool WriteWORD(std::uint16_t value) override;
    bool WriteSHORT(std::int16_t value) override;
    bool WriteLONG(std::int32_t value) override;
    bool WriteLONG(std::int64_t value) override;
    bool WriteDWORD(std::uint32_t value) override;
    bool WriteQWORD(std::uint64_t value) override;
    bool WriteFloat(float value) override;
    bool WriteDouble(double value) override;
    // Counts length whatever data is.
    bool WriteBytes(const void* data, std::uint32_t length) override;
    bool WriteString(const std::string& value) override;
    bool WriteWstring(const orlune::q_string& value) override;
    bool WriteBool(bool value) override;

    // Counts the 1, 3 or 7 bytes of a string length prefix.
    bool WriteStrLen(std::uint32_t length);

    // Null, with an ERROR line: there are no bytes to hand out.
    std::uint8_t* GetAsMemoryBuffer() override;
    bool GetWrittenBytesCount(std::uint32_t& count) const override;
    bool SetWrittenBytesCount(std::uint32_t count) override;

private:
    bool Count(std::uint64_t bytes);

    std::uint32_t m_nWrittenCount = 0;
};
