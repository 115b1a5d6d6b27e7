#include "OrluneBaseStorage.h"

// Named pairs: not supported unless a tree storage says otherwise.
bool COrluneBaseStorage::WritePair(const std::string&, bool) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, std::int8_t) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, std::uint8_t) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, std::int16_t) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, std::uint16_t) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, std::int32_t) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, std::uint32_t) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, std::int64_t) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, std::uint64_t) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, float) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, double) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, const std::string&) {
    return false;
}
bool COrluneBaseStorage::WritePair(const std::string&, const orlune::q_string&) {
    return false;
}

bool COrluneBaseStorage::HasPair(const std::string&) {
    return false;
}

bool COrluneBaseStorage::ReadPair(const std::string&, bool&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::int8_t&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::uint8_t&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::int16_t&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::uint16_t&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::int32_t&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::uint32_t&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::int64_t&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::uint64_t&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, float&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, double&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, std::string&) {
    return false;
}
bool COrluneBaseStorage::ReadPair(const std::string&, orlune::q_string&) {
    return false;
}

bool COrluneBaseStorage::IsSerializable() {
    return true;
}

// Positional stream: not supported unless a byte storage says otherwise.
bool COrluneBaseStorage::WriteBYTE(std::uint8_t) {
    return false;
}
bool COrluneBaseStorage::WriteCHAR(std::int8_t) {
    return false;
}
bool COrluneBaseStorage::WriteWORD(std::uint16_t) {
    return false;
}
bool COrluneBaseStorage::WriteSHORT(std::int16_t) {
    return false;
}
bool COrluneBaseStorage::WriteLONG(std::int32_t) {
    return false;
}
bool COrluneBaseStorage::WriteLONG(std::int64_t) {
    return false;
}
bool COrluneBaseStorage::WriteDWORD(std::uint32_t) {
    return false;
}
bool COrluneBaseStorage::WriteQWORD(std::uint64_t) {
    return false;
}
bool COrluneBaseStorage::WriteFloat(float) {
    return false;
}
bool COrluneBaseStorage::WriteDouble(double) {
    return false;
}
bool COrluneBaseStorage::WriteBytes(const void*, std::uint32_t) {
    return false;
}
bool COrluneBaseStorage::WriteString(const std::string&) {
    return false;
}
bool COrluneBaseStorage::WriteWstring(const orlune::q_string&) {
    return false;
}
bool COrluneBaseStorage::WriteBool(bool) {
    return false;
}

bool COrluneBaseStorage::WriteItem(std::int8_t value) {
    return WriteCHAR(value);
}
bool COrluneBaseStorage::WriteItem(std::uint8_t value) {
    return WriteBYTE(value);
}
bool COrluneBaseStorage::WriteItem(std::int16_t value) {
    return WriteSHORT(value);
}
bool COrluneBaseStorage::WriteItem(std::uint16_t value) {
    return WriteWORD(value);
}
bool COrluneBaseStorage::WriteItem(std::int32_t value) {
    return WriteLONG(value);
}
bool COrluneBaseStorage::WriteItem(std::uint32_t value) {
    return WriteDWORD(value);
}
bool COrluneBaseStorage::WriteItem(std::int64_t value) {
    return WriteLONG(value);
}
bool COrluneBaseStorage::WriteItem(std::uint64_t value) {
    return WriteQWORD(value);
}
bool COrluneBaseStorage::WriteItem(float value) {
    return WriteFloat(value);
}
bool COrluneBaseStorage::WriteItem(double value) {
    return WriteDouble(value);
}
bool COrluneBaseStorage::WriteItem(bool value) {
    return WriteBool(value);
}

bool COrluneBaseStorage::ReadBYTE(std::uint8_t&) {
    return false;
}
bool COrluneBaseStorage::ReadCHAR(std::int8_t&) {
    return false;
}
bool COrluneBaseStorage::ReadWORD(std::uint16_t&) {
    return false;
}
bool COrluneBaseStorage::ReadSHORT(std::int16_t&) {
    return false;
}
bool COrluneBaseStorage::ReadLONG(std::int32_t&) {
    return false;
}
bool COrluneBaseStorage::ReadLONG(std::int64_t&) {
    return false;
}
bool COrluneBaseStorage::ReadDWORD(std::uint32_t&) {
    return false;
}
bool COrluneBaseStorage::ReadQWORD(std::uint64_t&) {
    return false;
}
bool COrluneBaseStorage::ReadFloat(float&) {
    return false;
}
bool COrluneBaseStorage::ReadDouble(double&) {
    return false;
}
bool COrluneBaseStorage::ReadBytes(void*, std::uint32_t) {
    return false;
}
bool COrluneBaseStorage::ReadBytes(const std::uint8_t**, std::uint32_t) {
    return false;
}
bool COrluneBaseStorage::ReadString(std::string&) {
    return false;
}
bool COrluneBaseStorage::ReadWstring(orlune::q_string&) {
    return false;
}
bool COrluneBaseStorage::ReadBool(bool&) {
    return false;
}

bool COrluneBaseStorage::ReadItem(std::int8_t& value) {
    return ReadCHAR(value);
}
bool COrluneBaseStorage::ReadItem(std::uint8_t& value) {
    return ReadBYTE(value);
}
bool COrluneBaseStorage::ReadItem(std::int16_t& value) {
    return ReadSHORT(value);
}
bool COrluneBaseStorage::ReadItem(std::uint16_t& value) {
    return ReadWORD(value);
}
bool COrluneBaseStorage::ReadItem(std::int32_t& value) {
    return ReadLONG(value);
}
bool COrluneBaseStorage::ReadItem(std::uint32_t& value) {
    return ReadDWORD(value);
}
bool COrluneBaseStorage::ReadItem(std::int64_t& value) {
    return ReadLONG(value);
}
bool COrluneBaseStorage::ReadItem(std::uint64_t& value) {
    return ReadQWORD(value);
}
bool COrluneBaseStorage::ReadItem(float& value) {
    return ReadFloat(value);
}
bool COrluneBaseStorage::ReadItem(double& value) {
    return ReadDouble(value);
}
bool COrluneBaseStorage::ReadItem(bool& value) {
    return ReadBool(value);
}

std::uint8_t* COrluneBaseStorage::GetAsMemoryBuffer() {
    return nullptr;
}
bool COrluneBaseStorage::GetReadBytesCount(std::uint32_t&) const {
    return false;
}
bool COrluneBaseStorage::SetReadBytesCount(std::uint32_t) {
    return false;
}
bool COrluneBaseStorage::GetWrittenBytesCount(std::uint32_t&) const {
    return false;
}
bool COrluneBaseStorage::SetWrittenBytesCount(std::uint32_t) {
    return false;
}
std::uint32_t COrluneBaseStorage::GetHeldBytesCount() const {
    std::uint32_t count = 0;
    if (!GetWrittenBytesCount(count)) {
        return 0;
    }
    return count;
}
