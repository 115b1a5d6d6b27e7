#pragma once

// Stand-in for the base storage until the serialisation library lands on
// this branch: every operation fails, as the real base storage does.
#include "OrluneStorage.h"

class COrluneBaseStorage : public IOrluneStorage {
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
    bool WriteItem(std::int8_t) override { return false; }
    bool WriteItem(std::uint8_t) override { return false; }
    bool WriteItem(std::int16_t) override { return false; }
    bool WriteItem(std::uint16_t) override { return false; }
    bool WriteItem(std::int32_t) override { return false; }
    bool WriteItem(std::uint32_t) override { return false; }
    bool WriteItem(std::int64_t) override { return false; }
    bool WriteItem(std::uint64_t) override { return false; }
    bool WriteItem(float) override { return false; }
    bool WriteItem(double) override { return false; }
    bool WriteItem(bool) override { return false; }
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
    bool ReadItem(std::int8_t&) override { return false; }
    bool ReadItem(std::uint8_t&) override { return false; }
    bool ReadItem(std::int16_t&) override { return false; }
    bool ReadItem(std::uint16_t&) override { return false; }
    bool ReadItem(std::int32_t&) override { return false; }
    bool ReadItem(std::uint32_t&) override { return false; }
    bool ReadItem(std::int64_t&) override { return false; }
    bool ReadItem(std::uint64_t&) override { return false; }
    bool ReadItem(float&) override { return false; }
    bool ReadItem(double&) override { return false; }
    bool ReadItem(bool&) override { return false; }
    std::uint8_t* GetAsMemoryBuffer() override { return nullptr; }
    bool GetReadBytesCount(std::uint32_t&) const override { return false; }
    bool SetReadBytesCount(std::uint32_t) override { return false; }
    bool GetWrittenBytesCount(std::uint32_t&) const override { return false; }
    bool SetWrittenBytesCount(std::uint32_t) override { return false; }
};
