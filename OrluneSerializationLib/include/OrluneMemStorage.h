#pragma once

#include <cstdint>
#include <string>

#include "OrluneBaseStorage.h"

// The binary wire encoding: values written one after another into a growable
// byte buffer that the storage owns, little-endian whatever the host, and
// read back in the same order. Reads never go past the written bytes.
//
// Every operation is noexcept: the buffer comes from malloc/realloc, so
// nothing here throws, and an exception escaping from an override in a
// derived storage is an internal error that stops the process.
class COrluneMemStorage : public COrluneBaseStorage {
public:
    static constexpr std::uint32_t kDefaultStep = 4096;
    static constexpr std::uint32_t kMinimumStep = 128;

    explicit COrluneMemStorage(std::uint32_t step = kDefaultStep) noexcept;
    // Takes ownership of data (which must come from malloc); all size bytes
    // count as written.
    COrluneMemStorage(std::uint8_t* data, std::uint32_t size, std::uint32_t step) noexcept;
    ~COrluneMemStorage() override;

    COrluneMemStorage(const COrluneMemStorage&) = delete;
    COrluneMemStorage& operator=(const COrluneMemStorage&) = delete;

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

    bool ReadBYTE(std::uint8_t& value) noexcept override;
    bool ReadCHAR(std::int8_t& value) noexcept override;
    bool ReadWORD(std::uint16_t& value) noexcept override;
    bool ReadSHORT(std::int16_t& value) noexcept override;
    bool ReadLONG(std::int32_t& value) noexcept override;
    bool ReadLONG(std::int64_t& value) noexcept override;
    bool ReadDWORD(std::uint32_t& value) noexcept override;
    bool ReadQWORD(std::uint64_t& value) noexcept override;
    bool ReadFloat(float& value) noexcept override;
    bool ReadDouble(double& value) noexcept override;
    bool ReadBytes(void* destination, std::uint32_t length) noexcept override;
    bool ReadBytes(const std::uint8_t** data, std::uint32_t length) noexcept override;
    // A zero length succeeds and leaves value as it was.
    bool ReadString(std::string& value) noexcept override;
    bool ReadWstring(orlune::q_string& value) noexcept override;
    bool ReadBool(bool& value) noexcept override;

    std::uint8_t* GetAsMemoryBuffer() noexcept override;
    bool GetReadBytesCount(std::uint32_t& count) const noexcept override;
    // Refused past the capacity; a position past the written bytes is
    // allowed, but reads from there fail.
    bool SetReadBytesCount(std::uint32_t count) noexcept override;
    bool GetWrittenBytesCount(std::uint32_t& count) const noexcept override;
    // Bytes between the old and the new count that were never written read
    // as zero.
    bool SetWrittenBytesCount(std::uint32_t count) noexcept override;
    // The whole buffer, written or not.
    std::uint32_t GetHeldBytesCount() const noexcept override;

    // Replaces the buffer by data (owned from now on, from malloc); nothing
    // counts as written yet.
    bool Attach(std::uint8_t* data, std::uint32_t size, std::uint32_t step) noexcept;
    // Hands the buffer to the caller and leaves an empty storage.
    std::uint8_t* Detach() noexcept;
    // Written bytes not read yet.
    std::uint32_t GetAvailableDataSize() const noexcept;

    // The length prefix of strings: 1, 3 or 7 bytes.
    bool WriteStrLen(std::uint32_t length) noexcept;
    bool ReadStrLen(std::uint32_t& length) noexcept;

    // Allocation hooks; the default ones use malloc, realloc and free.
    virtual std::uint8_t* AllocBuffer(std::uint32_t size) noexcept;
    virtual std::uint8_t* ReallocBuffer(std::uint8_t* buffer, std::uint32_t newSize) noexcept;
    virtual void FreeBuffer(std::uint8_t* buffer) noexcept;
    // Grows the capacity by amount, or by one step when amount is 0.
    virtual bool GrowBuffer(std::uint32_t amount) noexcept;

private:
    template <typename T>
    bool WriteFixed(T value) noexcept;
    template <typename T>
    bool ReadFixed(T& value) noexcept;
    // True when needed more bytes fit after the written ones, growing by
    // growth (0: one step) first when they do not.
    bool MakeRoom(std::uint32_t needed, std::uint32_t growth) noexcept;
    std::uint32_t UnreadBytes() const noexcept;
    void TakeBuffer(std::uint8_t* data, std::uint32_t size) noexcept;

    std::uint8_t* m_pData = nullptr;
    std::uint32_t m_nReadPosition = 0;
    std::uint32_t m_nWrittenCount = 0;
    std::uint32_t m_nCapacity = 0;
    std::uint32_t m_nStep = kMinimumStep;
    // The bytes from offset 0 up to the larger of this and the written count
    // hold defined values (kept when the written count is moved back).
    std::uint32_t m_nInitialisedCount = 0;
};
