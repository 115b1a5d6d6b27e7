#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orlune {

// One HID device as a listing describes it.
struct COrluneHidDeviceInfo {
    std::string strPath;
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
    std::string strProduct;  // UTF-8, may be empty
};

// An opened HID device; used by one thread at a time.
class IOrluneHidDevice {
public:
    virtual ~IOrluneHidDevice() = default;
    // Waits at most nTimeoutMs for one input report: its length, 0 when none
    // came in time, -1 when the device failed (it is gone, for our purpose).
    virtual int ReadTimeout(std::uint8_t* pBuffer, std::size_t nLength, int nTimeoutMs) = 0;
};

// The machine's HID devices: the keypad watcher reaches hidapi only through
// this, so tests can put a fake in its place. Any one thread at a time.
class IOrluneHidDevices {
public:
    virtual ~IOrluneHidDevices() = default;
    // The devices with these ids (a listing may hold others; callers check).
    virtual std::vector<COrluneHidDeviceInfo> Enumerate(std::uint16_t nVendorId, std::uint16_t nProductId) = 0;
    // Null when the device cannot be opened.
    virtual std::unique_ptr<IOrluneHidDevice> Open(const std::string& strPath) = 0;
};

// hidapi over hidraw; null when hidapi cannot start.
std::shared_ptr<IOrluneHidDevices> CreateHidapiDevices();

}  // namespace orlune
