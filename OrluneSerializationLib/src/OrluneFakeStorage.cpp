#include "OrluneFakeStorage.h"

#include <limits>

#include "OrluneLogger.h"
#include "OrluneSerializationLimits.h"

bool COrluneFakeStorage::Count(std::uint64_t bytes) {
    if (m_nWrittenCount + bytes > orlune::limits::kStorageBytes) {
        return false;
    }
    m_nWrittenCount += static_cast<std::uint32_t>(bytes);
    return true;
}

bool COrluneFakeStorage::IsSerializable() {
    return false;
}

bool COrluneFakeStorage::WriteBYTE(std::uint8_t) {
    return Count(1);
}
bool COrluneFakeStorage::WriteCHAR(std::int8_t) {
    return Count(1);
}
bool COrluneFakeStorage::WriteWORD(std::uint16_t) {
    return Count(2);
}
bool COrluneFakeStorage::WriteSHORT(std::int16_t) {
    return Count(2);
}
bool COrluneFakeStorage::WriteLONG(std::int32_t) {
    return Count(4);
}
bool COrluneFakeStorage::WriteLONG(std::int64_t) {
    return Count(8);
}
bool COrluneFakeStorage::WriteDWORD(std::uint32_t) {
    return Count(4);
}
bool COrluneFakeStorage::WriteQWORD(std::uint64_t) {
    return Count(8);
}
bool COrluneFakeStorage::WriteFloat(float) {
    return Count(4);
}
bool COrluneFakeStorage::WriteDouble(double) {
    return Count(8);
}
bool COrluneFakeStorage::WriteBytes(const void*, std::uint32_t length) {
    return Count(length);
}
bool COrluneFakeStorage::WriteBool(bool) {
    return Count(1);
}

bool COrluneFakeStorage::WriteStrLen(std::uint32_t length) {
    if (length <= 254) {
        return Count(1);
    }
    return Count(length <= 65534 ? 3 : 7);
}

bool COrluneFakeStorage::WriteString(const std::string& value) {
    if (value.size() > orlune::limits::kStorageBytes) {
        return false;
    }
    const auto length = static_cast<std::uint32_t>(value.size());
    return WriteStrLen(length) && Count(length);
}

bool COrluneFakeStorage::WriteWstring(const orlune::q_string& value) {
    if (value.size() > orlune::limits::kStorageBytes / 2) {
        return false;
    }
    const auto units = static_cast<std::uint32_t>(value.size());
    return WriteStrLen(units) && Count(std::uint64_t{units} * 2);
}

std::uint8_t* COrluneFakeStorage::GetAsMemoryBuffer() {
    orlune::LogError("COrluneFakeStorage::GetAsMemoryBuffer - FakeStorage don't have memory buffer.");
    return nullptr;
}

bool COrluneFakeStorage::GetWrittenBytesCount(std::uint32_t& count) const {
    count = m_nWrittenCount;
    return true;
}

bool COrluneFakeStorage::SetWrittenBytesCount(std::uint32_t count) {
    m_nWrittenCount = count;
    return true;
}
