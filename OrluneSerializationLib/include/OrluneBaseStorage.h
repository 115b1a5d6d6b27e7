#pragma once

#include <cstdint>
#include <string>

#include "OrluneStorage.h"

// Implements every storage operation with a failing default, so that a
// concrete storage overrides only the side it supports. The defaults log
// nothing and leave every out-parameter untouched. WriteItem and ReadItem
// forward to the typed operation of the same width and signedness through
// the virtual table, so overriding the typed operations serves both forms.
class COrluneBaseStorage : public IOrluneStorage {
public:
    COrluneBaseStorage() = default;
    ~COrluneBaseStorage() override = default;

    bool WritePair(const std::string& key, bool value) override;
    bool WritePair(const std::string& key, std::int8_t value) override;
    bool WritePair(const std::string& key, std::uint8_t value) override;
    bool WritePair(const std::string& key, std::int16_t value) override;
    bool WritePair(const std::string& key, std::uint16_t value) override;
    bool WritePair(const std::string& key, std::int32_t value) override;
    bool WritePair(const std::string& key, std::uint32_t value) override;
    bool WritePair(const std::string& key, std::int64_t value) override;
    bool WritePair(const std::string& key, std::uint64_t value) override;
    bool WritePair(const std::string& key, float value) override;
    bool WritePair(const std::string& key, double value) override;
    bool WritePair(const std::string& key, const std::string& value) override;
    bool WritePair(const std::string& key, const orlune::q_string& value) override;

    bool HasPair(const std::string& key) override;

    bool ReadPair(const std::string& key, bool& value) override;
    bool ReadPair(const std::string& key, std::int8_t& value) override;
    bool ReadPair(const std::string& key, std::uint8_t& value) override;
    bool ReadPair(const std::string& key, std::int16_t& value) override;
    bool ReadPair(const std::string& key, std::uint16_t& value) override;
    bool ReadPair(const std::string& key, std::int32_t& value) override;
    bool ReadPair(const std::string& key, std::uint32_t& value) override;
    bool ReadPair(const std::string& key, std::int64_t& value) override;
    bool ReadPair(const std::string& key, std::uint64_t& value) override;
    bool ReadPair(const std::string& key, float& value) override;
    bool ReadPair(const std::string& key, double& value) override;
    bool ReadPair(const std::string& key, std::string& value) override;
    bool ReadPair(const std::string& key, orlune::q_string& value) override;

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
    bool WriteBytes(const void* data, std::uint32_t length) override;
    bool WriteString(const std::string& value) override;
    bool WriteWstring(const orlune::q_string& value) override;
    bool WriteBool(bool value) override;

    bool WriteItem(std::int8_t value) override;
    bool WriteItem(std::uint8_t value) override;
    bool WriteItem(std::int16_t value) override;
    bool WriteItem(std::uint16_t value) override;
    bool WriteItem(std::int32_t value) override;
    bool WriteItem(std::uint32_t value) override;
    bool WriteItem(std::int64_t value) override;
    bool WriteItem(std::uint64_t value) override;
    bool WriteItem(float value) override;
    bool WriteItem(double value) override;
    bool WriteItem(bool value) override;

    bool ReadBYTE(std::uint8_t& value) override;
    bool ReadCHAR(std::int8_t& value) override;
    bool ReadWORD(std::uint16_t& value) override;
    bool ReadSHORT(std::int16_t& value) override;
    bool ReadLONG(std::int32_t& value) override;
    bool ReadLONG(std::int64_t& value) override;
    bool ReadDWORD(std::uint32_t& value) override;
    bool ReadQWORD(std::uint64_t& value) override;
    bool ReadFloat(float& value) override;
    bool ReadDouble(double& value) override;
    bool ReadBytes(void* destination, std::uint32_t length) override;
    bool ReadBytes(const std::uint8_t** data, std::uint32_t length) override;
    bool ReadString(std::string& value) override;
    bool ReadWstring(orlune::q_string& value) override;
    bool ReadBool(bool& value) override;

    bool ReadItem(std::int8_t& value) override;
    bool ReadItem(std::uint8_t& value) override;
    bool ReadItem(std::int16_t& value) override;
    bool ReadItem(std::uint16_t& value) override;
    bool ReadItem(std::int32_t& value) override;
    bool ReadItem(std::uint32_t& value) override;
    bool ReadItem(std::int64_t& value) override;
    bool ReadItem(std::uint64_t& value) override;
    bool ReadItem(float& value) override;
    bool ReadItem(double& value) override;
    bool ReadItem(bool& value) override;

    std::uint8_t* GetAsMemoryBuffer() override;
    bool GetReadBytesCount(std::uint32_t& count) const override;
    bool SetReadBytesCount(std::uint32_t count) override;
    bool GetWrittenBytesCount(std::uint32_t& count) const override;
    bool SetWrittenBytesCount(std::uint32_t count) override;

    // The memory the storage keeps for its bytes, which may be far more
    // than it holds written; by default the written bytes, 0 when unknown.
    virtual std::uint32_t GetHeldBytesCount() const;
};
