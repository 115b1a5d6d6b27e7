#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrluneTypes.h"

// One storage interface with two independent sides: named pairs at dotted
// keys (tree storages) and a positional typed stream (the binary wire
// encoding). Every operation a storage does not support answers false.
class IOrluneStorage {
public:
    virtual ~IOrluneStorage() = default;

    // Named pairs: bool, int8, uint8, int16, uint16, int32, uint32, int64,
    // uint64, float, double, 8-bit string, UTF-16 string.
    virtual bool WritePair(const std::string& key, bool value) = 0;
    virtual bool WritePair(const std::string& key, std::int8_t value) = 0;
    virtual bool WritePair(const std::string& key, std::uint8_t value) = 0;
    virtual bool WritePair(const std::string& key, std::int16_t value) = 0;
    virtual bool WritePair(const std::string& key, std::uint16_t value) = 0;
    virtual bool WritePair(const std::string& key, std::int32_t value) = 0;
    virtual bool WritePair(const std::string& key, std::uint32_t value) = 0;
    virtual bool WritePair(const std::string& key, std::int64_t value) = 0;
    virtual bool WritePair(const std::string& key, std::uint64_t value) = 0;
    virtual bool WritePair(const std::string& key, float value) = 0;
    virtual bool WritePair(const std::string& key, double value) = 0;
    virtual bool WritePair(const std::string& key, const std::string& value) = 0;
    virtual bool WritePair(const std::string& key, const orlune::q_string& value) = 0;

    virtual bool HasPair(const std::string& key) = 0;

    virtual bool ReadPair(const std::string& key, bool& value) = 0;
    virtual bool ReadPair(const std::string& key, std::int8_t& value) = 0;
    virtual bool ReadPair(const std::string& key, std::uint8_t& value) = 0;
    virtual bool ReadPair(const std::string& key, std::int16_t& value) = 0;
    virtual bool ReadPair(const std::string& key, std::uint16_t& value) = 0;
    virtual bool ReadPair(const std::string& key, std::int32_t& value) = 0;
    virtual bool ReadPair(const std::string& key, std::uint32_t& value) = 0;
    virtual bool ReadPair(const std::string& key, std::int64_t& value) = 0;
    virtual bool ReadPair(const std::string& key, std::uint64_t& value) = 0;
    virtual bool ReadPair(const std::string& key, float& value) = 0;
    virtual bool ReadPair(const std::string& key, double& value) = 0;
    virtual bool ReadPair(const std::string& key, std::string& value) = 0;
    virtual bool ReadPair(const std::string& key, orlune::q_string& value) = 0;

    // True when the storage really keeps bytes (the byte counter says false).
    virtual bool IsSerializable() = 0;

    // Positional typed stream.
    virtual bool WriteBYTE(std::uint8_t value) = 0;
    virtual bool WriteCHAR(std::int8_t value) = 0;
    virtual bool WriteWORD(std::uint16_t value) = 0;
    virtual bool WriteSHORT(std::int16_t value) = 0;
    virtual bool WriteLONG(std::int32_t value) = 0;
    virtual bool WriteLONG(std::int64_t value) = 0;
    virtual bool WriteDWORD(std::uint32_t value) = 0;
    virtual bool WriteQWORD(std::uint64_t value) = 0;
    virtual bool WriteFloat(float value) = 0;
    virtual bool WriteDouble(double value) = 0;
    virtual bool WriteBytes(const void* data, std::uint32_t length) = 0;
    virtual bool WriteString(const std::string& value) = 0;
    virtual bool WriteWstring(const orlune::q_string& value) = 0;
    virtual bool WriteBool(bool value) = 0;

    virtual bool WriteItem(std::int8_t value) = 0;
    virtual bool WriteItem(std::uint8_t value) = 0;
    virtual bool WriteItem(std::int16_t value) = 0;
    virtual bool WriteItem(std::uint16_t value) = 0;
    virtual bool WriteItem(std::int32_t value) = 0;
    virtual bool WriteItem(std::uint32_t value) = 0;
    virtual bool WriteItem(std::int64_t value) = 0;
    virtual bool WriteItem(std::uint64_t value) = 0;
    virtual bool WriteItem(float value) = 0;
    virtual bool WriteItem(double value) = 0;
    virtual bool WriteItem(bool value) = 0;

    virtual bool ReadBYTE(std::uint8_t& value) = 0;
    virtual bool ReadCHAR(std::int8_t& value) = 0;
    virtual bool ReadWORD(std::uint16_t& value) = 0;
    virtual bool ReadSHORT(std::int16_t& value) = 0;
    virtual bool ReadLONG(std::int32_t& value) = 0;
    virtual bool ReadLONG(std::int64_t& value) = 0;
    virtual bool ReadDWORD(std::uint32_t& value) = 0;
    virtual bool ReadQWORD(std::uint64_t& value) = 0;
    virtual bool ReadFloat(float& value) = 0;
    virtual bool ReadDouble(double& value) = 0;
    // Copies length bytes into destination.
    virtual bool ReadBytes(void* destination, std::uint32_t length) = 0;
    // Points *data at the next length unread bytes inside the storage.
    virtual bool ReadBytes(const std::uint8_t** data, std::uint32_t length) = 0;
    virtual bool ReadString(std::string& value) = 0;
    virtual bool ReadWstring(orlune::q_string& value) = 0;
    virtual bool ReadBool(bool& value) = 0;

    virtual bool ReadItem(std::int8_t& value) = 0;
    virtual bool ReadItem(std::uint8_t& value) = 0;
    virtual bool ReadItem(std::int16_t& value) = 0;
    virtual bool ReadItem(std::uint16_t& value) = 0;
    virtual bool ReadItem(std::int32_t& value) = 0;
    virtual bool ReadItem(std::uint32_t& value) = 0;
    virtual bool ReadItem(std::int64_t& value) = 0;
    virtual bool ReadItem(std::uint64_t& value) = 0;
    virtual bool ReadItem(float& value) = 0;
    virtual bool ReadItem(double& value) = 0;
    virtual bool ReadItem(bool& value) = 0;

    // The first byte of the storage's data, paired with GetWrittenBytesCount.
    virtual std::uint8_t* GetAsMemoryBuffer() = 0;
    virtual bool GetReadBytesCount(std::uint32_t& count) const = 0;
    virtual bool SetReadBytesCount(std::uint32_t count) = 0;
    virtual bool GetWrittenBytesCount(std::uint32_t& count) const = 0;
    virtual bool SetWrittenBytesCount(std::uint32_t count) = 0;
};

// Implemented by objects that save themselves into a named-pair storage.
class IOrluneSerializable {
public:
    virtual ~IOrluneSerializable() = default;
    virtual bool Load(std::shared_ptr<IOrluneStorage> storage) = 0;
    virtual bool Save(std::shared_ptr<IOrluneStorage> storage) const = 0;
    virtual void Trace(std::string& text) const = 0;
};
