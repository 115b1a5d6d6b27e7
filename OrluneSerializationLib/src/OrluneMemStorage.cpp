#include "OrluneMemStorage.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <boost/endian/conversion.hpp>

#include "OrluneSerializationLimits.h"

namespace {

std::uint32_t ClampStep(std::uint32_t step) {
    // A fixed-size write grows by one step and relies on that being enough.
    return std::max(step, COrluneMemStorage::kMinimumStep);
}

}  // namespace

COrluneMemStorage::COrluneMemStorage(std::uint32_t step) noexcept : m_nStep(ClampStep(step)) {}

COrluneMemStorage::COrluneMemStorage(std::uint8_t* data, std::uint32_t size, std::uint32_t step) noexcept
    : m_nStep(ClampStep(step)) {
    TakeBuffer(data, size);
    m_nWrittenCount = m_nCapacity;
}

COrluneMemStorage::~COrluneMemStorage() {
    if (m_pData != nullptr) {
        FreeBuffer(m_pData);
    }
}

void COrluneMemStorage::TakeBuffer(std::uint8_t* data, std::uint32_t size) noexcept {
    m_pData = data;
    // Without bytes there is nothing to read, whatever size was claimed.
    m_nCapacity = data != nullptr ? size : 0;
    m_nInitialisedCount = m_nCapacity;
    m_nReadPosition = 0;
    m_nWrittenCount = 0;
}

// ---- Growth -------------------------------------------------------------

std::uint8_t* COrluneMemStorage::AllocBuffer(std::uint32_t size) noexcept {
    return static_cast<std::uint8_t*>(std::malloc(size));
}

std::uint8_t* COrluneMemStorage::ReallocBuffer(std::uint8_t* buffer, std::uint32_t newSize) noexcept {
    return static_cast<std::uint8_t*>(std::realloc(buffer, newSize));
}

void COrluneMemStorage::FreeBuffer(std::uint8_t* buffer) noexcept {
    std::free(buffer);
}

bool COrluneMemStorage::GrowBuffer(std::uint32_t amount) noexcept {
    const std::uint32_t growth = amount != 0 ? amount : m_nStep;
    if (std::uint64_t{m_nCapacity} + growth > orlune::limits::kStorageBytes) {
        return false;
    }
    std::uint8_t* grown = m_pData != nullptr ? ReallocBuffer(m_pData, m_nCapacity + growth) : AllocBuffer(growth);
    if (grown == nullptr) {
        return false;
    }
    m_pData = grown;
    m_nCapacity += growth;
    return true;
}

bool COrluneMemStorage::MakeRoom(std::uint32_t needed, std::uint32_t growth) noexcept {
    const auto fits = [&] { return std::uint64_t{m_nWrittenCount} + needed <= m_nCapacity; };
    if (fits()) {
        return true;
    }
    return GrowBuffer(growth) && fits();
}

std::uint32_t COrluneMemStorage::UnreadBytes() const noexcept {
    return m_nWrittenCount > m_nReadPosition ? m_nWrittenCount - m_nReadPosition : 0;
}

// ---- Fixed-size values --------------------------------------------------

template <typename T>
bool COrluneMemStorage::WriteFixed(T value) noexcept {
    if (!MakeRoom(sizeof(T), 0)) {
        return false;
    }
    boost::endian::endian_store<T, sizeof(T), boost::endian::order::little>(m_pData + m_nWrittenCount, value);
    m_nWrittenCount += sizeof(T);
    return true;
}

template <typename T>
bool COrluneMemStorage::ReadFixed(T& value) noexcept {
    if (UnreadBytes() < sizeof(T)) {
        return false;
    }
    value = boost::endian::endian_load<T, sizeof(T), boost::endian::order::little>(m_pData + m_nReadPosition);
    m_nReadPosition += sizeof(T);
    return true;
}

bool COrluneMemStorage::WriteBYTE(std::uint8_t value) noexcept {
    return WriteFixed(value);
}
bool COrluneMemStorage::WriteCHAR(std::int8_t value) noexcept {
    return WriteFixed(value);
}
bool COrluneMemStorage::WriteWORD(std::uint16_t value) noexcept {
    return WriteFixed(value);
}
bool COrluneMemStorage::WriteSHORT(std::int16_t value) noexcept {
    return WriteFixed(value);
}
bool COrluneMemStorage::WriteLONG(std::int32_t value) noexcept {
    return WriteFixed(value);
}
bool COrluneMemStorage::WriteLONG(std::int64_t value) noexcept {
    return WriteFixed(value);
}
bool COrluneMemStorage::WriteDWORD(std::uint32_t value) noexcept {
    return WriteFixed(value);
}
bool COrluneMemStorage::WriteQWORD(std::uint64_t value) noexcept {
    return WriteFixed(value);
}
bool COrluneMemStorage::WriteFloat(float value) noexcept {
    return WriteFixed(std::bit_cast<std::uint32_t>(value));
}
bool COrluneMemStorage::WriteDouble(double value) noexcept {
    return WriteFixed(std::bit_cast<std::uint64_t>(value));
}
bool COrluneMemStorage::WriteBool(bool value) noexcept {
    return WriteFixed(static_cast<std::uint8_t>(value ? 1 : 0));
}

bool COrluneMemStorage::ReadBYTE(std::uint8_t& value) noexcept {
    return ReadFixed(value);
}
bool COrluneMemStorage::ReadCHAR(std::int8_t& value) noexcept {
    return ReadFixed(value);
}
bool COrluneMemStorage::ReadWORD(std::uint16_t& value) noexcept {
    return ReadFixed(value);
}
bool COrluneMemStorage::ReadSHORT(std::int16_t& value) noexcept {
    return ReadFixed(value);
}
bool COrluneMemStorage::ReadLONG(std::int32_t& value) noexcept {
    return ReadFixed(value);
}
bool COrluneMemStorage::ReadLONG(std::int64_t& value) noexcept {
    return ReadFixed(value);
}
bool COrluneMemStorage::ReadDWORD(std::uint32_t& value) noexcept {
    return ReadFixed(value);
}
bool COrluneMemStorage::ReadQWORD(std::uint64_t& value) noexcept {
    return ReadFixed(value);
}

bool COrluneMemStorage::ReadFloat(float& value) noexcept {
    std::uint32_t bits = 0;
    if (!ReadFixed(bits)) {
        return false;
    }
    value = std::bit_cast<float>(bits);
    return true;
}

bool COrluneMemStorage::ReadDouble(double& value) noexcept {
    std::uint64_t bits = 0;
    if (!ReadFixed(bits)) {
        return false;
    }
    value = std::bit_cast<double>(bits);
    return true;
}

bool COrluneMemStorage::ReadBool(bool& value) noexcept {
    std::uint8_t byte = 0;
    if (!ReadFixed(byte)) {
        return false;
    }
    value = byte != 0;
    return true;
}

// ---- Byte blocks --------------------------------------------------------

bool COrluneMemStorage::WriteBytes(const void* data, std::uint32_t length) noexcept {
    if (data == nullptr) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    // A block grows the buffer by exactly its own size, not by a step.
    if (!MakeRoom(length, length)) {
        return false;
    }
    std::memcpy(m_pData + m_nWrittenCount, data, length);
    m_nWrittenCount += length;
    return true;
}

bool COrluneMemStorage::ReadBytes(void* destination, std::uint32_t length) noexcept {
    if (destination == nullptr || length > UnreadBytes()) {
        return false;
    }
    if (length != 0) {
        std::memcpy(destination, m_pData + m_nReadPosition, length);
        m_nReadPosition += length;
    }
    return true;
}

bool COrluneMemStorage::ReadBytes(const std::uint8_t** data, std::uint32_t length) noexcept {
    if (data == nullptr) {
        return false;
    }
    *data = nullptr;
    if (length > UnreadBytes()) {
        return false;
    }
    if (m_pData != nullptr) {
        *data = m_pData + m_nReadPosition;
        m_nReadPosition += length;
    }
    return true;
}

// ---- Strings ------------------------------------------------------------

bool COrluneMemStorage::WriteStrLen(std::uint32_t length) noexcept {
    if (length <= 254) {
        return WriteBYTE(static_cast<std::uint8_t>(length));
    }
    if (!WriteBYTE(0xFF)) {
        return false;
    }
    if (length <= 65534) {
        if (!WriteWORD(static_cast<std::uint16_t>(length))) {
            m_nWrittenCount -= 1;
            return false;
        }
        return true;
    }
    if (!WriteWORD(0xFFFF)) {
        m_nWrittenCount -= 1;
        return false;
    }
    if (!WriteDWORD(length)) {
        m_nWrittenCount -= 3;
        return false;
    }
    return true;
}

bool COrluneMemStorage::ReadStrLen(std::uint32_t& length) noexcept {
    std::uint8_t shortForm = 0;
    if (!ReadBYTE(shortForm)) {
        return false;
    }
    if (shortForm != 0xFF) {
        length = shortForm;
        return true;
    }
    std::uint16_t middleForm = 0;
    if (!ReadWORD(middleForm)) {
        return false;
    }
    if (middleForm != 0xFFFF) {
        length = middleForm;
        return true;
    }
    return ReadDWORD(length);
}

bool COrluneMemStorage::WriteString(const std::string& value) noexcept {
    if (value.size() > orlune::limits::kStorageBytes) {
        return false;
    }
    const auto length = static_cast<std::uint32_t>(value.size());
    if (!WriteStrLen(length)) {
        return false;
    }
    return length == 0 || WriteBytes(value.data(), length);
}

bool COrluneMemStorage::WriteWstring(const orlune::q_string& value) noexcept {
    if (value.size() > orlune::limits::kStorageBytes / 2) {
        return false;
    }
    const auto units = static_cast<std::uint32_t>(value.size());
    if (!WriteStrLen(units)) {
        return false;
    }
    if (units == 0) {
        return true;
    }
    const std::uint32_t byteCount = units * 2;
    if constexpr (std::endian::native == std::endian::little) {
        return WriteBytes(value.data(), byteCount);
    } else {
        if (!MakeRoom(byteCount, byteCount)) {
            return false;
        }
        for (char16_t unit : value) {
            boost::endian::endian_store<std::uint16_t, 2, boost::endian::order::little>(
                m_pData + m_nWrittenCount, static_cast<std::uint16_t>(unit));
            m_nWrittenCount += 2;
        }
        return true;
    }
}

bool COrluneMemStorage::ReadString(std::string& value) noexcept {
    std::uint32_t length = 0;
    if (!ReadStrLen(length)) {
        return false;
    }
    if (length == 0) {
        return true;
    }
    // The bytes are checked to be there before the target is sized, so a
    // hostile length allocates nothing.
    const std::uint8_t* bytes = nullptr;
    if (!ReadBytes(&bytes, length) || bytes == nullptr) {
        return false;
    }
    value.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

bool COrluneMemStorage::ReadWstring(orlune::q_string& value) noexcept {
    std::uint32_t units = 0;
    if (!ReadStrLen(units)) {
        return false;
    }
    if (units == 0) {
        return true;
    }
    const std::uint64_t byteCount = std::uint64_t{units} * 2;
    if (byteCount > UnreadBytes()) {
        return false;
    }
    const std::uint8_t* bytes = nullptr;
    if (!ReadBytes(&bytes, static_cast<std::uint32_t>(byteCount)) || bytes == nullptr) {
        return false;
    }
    value.resize(units);
    for (std::uint32_t i = 0; i < units; ++i) {
        value[i] = static_cast<char16_t>(
            boost::endian::endian_load<std::uint16_t, 2, boost::endian::order::little>(bytes + 2 * i));
    }
    return true;
}

// ---- Counters and buffer ownership --------------------------------------

std::uint8_t* COrluneMemStorage::GetAsMemoryBuffer() noexcept {
    return m_pData;
}

bool COrluneMemStorage::GetReadBytesCount(std::uint32_t& count) const noexcept {
    count = m_nReadPosition;
    return true;
}

bool COrluneMemStorage::SetReadBytesCount(std::uint32_t count) noexcept {
    if (count > m_nCapacity) {
        return false;
    }
    m_nReadPosition = count;
    return true;
}

bool COrluneMemStorage::GetWrittenBytesCount(std::uint32_t& count) const noexcept {
    count = m_nWrittenCount;
    return true;
}

std::uint32_t COrluneMemStorage::GetHeldBytesCount() const noexcept {
    return m_nCapacity;
}

bool COrluneMemStorage::SetWrittenBytesCount(std::uint32_t count) noexcept {
    if (count > m_nCapacity) {
        // The capacity becomes count + 1, which must stay a 32-bit number.
        if (std::uint64_t{count} + 1 > orlune::limits::kStorageBytes || !GrowBuffer(count + 1 - m_nCapacity)) {
            return false;
        }
    }
    // These bytes are sent as they are, so none may keep what the allocator
    // left there.
    const std::uint32_t initialised = std::max(m_nInitialisedCount, m_nWrittenCount);
    if (count > initialised) {
        std::memset(m_pData + initialised, 0, count - initialised);
    }
    m_nInitialisedCount = std::max(initialised, count);
    m_nWrittenCount = count;
    return true;
}

bool COrluneMemStorage::Attach(std::uint8_t* data, std::uint32_t size, std::uint32_t step) noexcept {
    if (m_pData != nullptr && m_pData != data) {
        FreeBuffer(m_pData);
    }
    TakeBuffer(data, size);
    m_nStep = ClampStep(step);
    return true;
}

std::uint8_t* COrluneMemStorage::Detach() noexcept {
    std::uint8_t* data = m_pData;
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nReadPosition = 0;
    m_nWrittenCount = 0;
    m_nInitialisedCount = 0;
    m_nStep = kMinimumStep;
    return data;
}

std::uint32_t COrluneMemStorage::GetAvailableDataSize() const noexcept {
    return UnreadBytes();
}
