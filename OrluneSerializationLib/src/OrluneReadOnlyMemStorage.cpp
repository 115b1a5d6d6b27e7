#include "OrluneReadOnlyMemStorage.h"

// The view never writes through the pointer; the base keeps it non-const only
// because GetAsMemoryBuffer hands out a mutable pointer.
COrluneReadOnlyMemStorage::COrluneReadOnlyMemStorage(const std::uint8_t* data, std::uint32_t size,
                                                     std::uint32_t step) noexcept
    : COrluneMemStorage(const_cast<std::uint8_t*>(data), size, step) {}

// The bytes are the caller's: let go of them before the base would free them.
COrluneReadOnlyMemStorage::~COrluneReadOnlyMemStorage() {
    Detach();
}

bool COrluneReadOnlyMemStorage::WriteBYTE(std::uint8_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteCHAR(std::int8_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteWORD(std::uint16_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteSHORT(std::int16_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteLONG(std::int32_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteLONG(std::int64_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteDWORD(std::uint32_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteQWORD(std::uint64_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteFloat(float) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteDouble(double) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteBytes(const void*, std::uint32_t) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteString(const std::string&) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteWstring(const orlune::q_string&) noexcept {
    return false;
}
bool COrluneReadOnlyMemStorage::WriteBool(bool) noexcept {
    return false;
}

bool COrluneReadOnlyMemStorage::SetWrittenBytesCount(std::uint32_t) noexcept {
    return false;
}

std::uint8_t* COrluneReadOnlyMemStorage::AllocBuffer(std::uint32_t) noexcept {
    return nullptr;
}
std::uint8_t* COrluneReadOnlyMemStorage::ReallocBuffer(std::uint8_t*, std::uint32_t) noexcept {
    return nullptr;
}
void COrluneReadOnlyMemStorage::FreeBuffer(std::uint8_t*) noexcept {}
bool COrluneReadOnlyMemStorage::GrowBuffer(std::uint32_t) noexcept {
    return false;
}
