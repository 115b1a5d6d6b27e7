#pragma once

#include "OrluneStorage.h"

// Failing defaults for every storage operation, with WriteItem/ReadItem
// forwarding to the typed operation of the same width. Stands in for the
// shared base storage until the tree storage can derive from it.
class COrluneInterimBaseStorage : public IOrluneStorage {
public:
    bool WritePair(const std::string&, bool) override { return false; }
    bool WritePair(const std::string&, std::int8_t) override { return false; }
    bool WritePair(const std::string&, std::uint8_t) override { return false; }
    bool WritePair(const std::string&, std::int16_t) override { return false; }
    bool WritePair(const std::string&, std::uint16_t) override { return false; }
    bool WritePair(const std::string&, std::int32_t) override { return false; }
    bool WritePair(const std::string&, std::uint32_t) override { return false; }
    bool WritePair(const std::string&, std::int64_t) override { return false; }
    bool WritePair(const std::string&, std::uint64_t) override { return false; }
    bool WritePair(const std::string&, float) override { return false; }
    bool WritePair(const std::string&, double) override { return false; }
    bool WritePair(const std::string&, const std::string&) override { return false; }
    bool WritePair(const std::string&, const orlune::q_string&) override { return false; }

    bool HasPair(const std::string&) override { return false; }

    bool ReadPair(const std::string&, bool&) override { return false; }
    bool ReadPair(const std::string&, std::int8_t&) override { return false; }
    bool ReadPair(const std::string&, std::uint8_t&) override { return false; }
    bool ReadPair(const std::string&, std::int16_t&) override { return false; }
    bool ReadPair(const std::string&, std::uint16_t&) override { return false; }
    bool ReadPair(const std::string&, std::int32_t&) override { return false; }
    bool ReadPair(const std::string&, std::uint32_t&) override { return false; }
    bool ReadPair(const std::string&, std::int64_t&) override { return false; }
    bool ReadPair(const std::string&, std::uint64_t&) override { return false; }
    bool ReadPair(const std::string&, float&) override { return false; }
    bool ReadPair(const std::string&, double&) override { return false; }
    bool ReadPair(const std::string&, std::string&) override { return false; }
    bool ReadPair(const std::string&, orlune::q_string&) override { return false; }

    bool IsSerializable() override { return true; }

    bool WriteBYTE(std::uint8_t) override { return false; }
    bool WriteCHAR(std::int8_t) override { return false; }
    bool WriteWORD(std::uint16_t) override { return false; }
    bool WriteSHORT(std::int16_t) override { return false; }
    bool WriteLONG(std::int32_t) override { return false; }
    bool WriteLONG(std::int64_t) override { return false; }
    bool WriteDWORD(std::uint32_t) override { return false; }
    bool WriteQWORD(std::uint64_t) override { return false; }
    bool WriteFloat(float) override { return false; }
    bool WriteDouble(double) override { return false; }
    bool WriteBytes(const void*, std::uint32_t) override { return false; }
    bool WriteString(const std::string&) override { return false; }
    bool WriteWstring(const orlune::q_string&) override { return false; }
    bool WriteBool(bool) override { return false; }

    bool WriteItem(std::int8_t value) override { return WriteCHAR(value); }
    bool WriteItem(std::uint8_t value) override { return WriteBYTE(value); }
    bool WriteItem(std::int16_t value) override { return WriteSHORT(value); }
    bool WriteItem(std::uint16_t value) override { return WriteWORD(value); }
    bool WriteItem(std::int32_t value) override { return WriteLONG(value); }
    bool WriteItem(std::uint32_t value) override { return WriteDWORD(value); }
    bool WriteItem(std::int64_t value) override { return WriteLONG(value); }
    bool WriteItem(std::uint64_t value) override { return WriteQWORD(value); }
    bool WriteItem(float value) override { return WriteFloat(value); }
    bool WriteItem(double value) override { return WriteDouble(value); }
    bool WriteItem(bool value) override { return WriteBool(value); }

    bool ReadBYTE(std::uint8_t&) override { return false; }
    bool ReadCHAR(std::int8_t&) override { return false; }
    bool ReadWORD(std::uint16_t&) override { return false; }
    bool ReadSHORT(std::int16_t&) override { return false; }
    bool ReadLONG(std::int32_t&) override { return false; }
    bool ReadLONG(std::int64_t&) override { return false; }
    bool ReadDWORD(std::uint32_t&) override { return false; }
    bool ReadQWORD(std::uint64_t&) override { return false; }
    bool ReadFloat(float&) override { return false; }
    bool ReadDouble(double&) override { return false; }
    bool ReadBytes(void*, std::uint32_t) override { return false; }
    bool ReadBytes(const std::uint8_t**, std::uint32_t) override { return false; }
    bool ReadString(std::string&) override { return false; }
    bool ReadWstring(orlune::q_string&) override { return false; }
    bool ReadBool(bool&) override { return false; }

    bool ReadItem(std::int8_t& value) override { return ReadCHAR(value); }
    bool ReadItem(std::uint8_t& value) override { return ReadBYTE(value); }
    bool ReadItem(std::int16_t& value) override { return ReadSHORT(value); }
    bool ReadItem(std::uint16_t& value) override { return ReadWORD(value); }
    bool ReadItem(std::int32_t& value) override { return ReadLONG(value); }
    bool ReadItem(std::uint32_t& value) override { return ReadDWORD(value); }
    bool ReadItem(std::int64_t& value) override { return ReadLONG(value); }
    bool ReadItem(std::uint64_t& value) override { return ReadQWORD(value); }
    bool ReadItem(float& value) override { return ReadFloat(value); }
    bool ReadItem(double& value) override { return ReadDouble(value); }
    bool ReadItem(bool& value) override { return ReadBool(value); }

    std::uint8_t* GetAsMemoryBuffer() override { return nullptr; }
    bool GetReadBytesCount(std::uint32_t&) const override { return false; }
    bool SetReadBytesCount(std::uint32_t) override { return false; }
    bool GetWrittenBytesCount(std::uint32_t&) const override { return false; }
    bool SetWrittenBytesCount(std::uint32_t) override { return false; }
};
