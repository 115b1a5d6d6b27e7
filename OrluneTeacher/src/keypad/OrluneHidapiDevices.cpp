#include <hidapi/hidapi.h>

#include <QString>

#include <mutex>

#include "keypad/IOrluneHidDevices.h"
#include "OrluneLogger.h"

namespace orlune {

namespace {

std::string Utf8(const wchar_t* pText) {
    return pText != nullptr ? QString::fromWCharArray(pText).toStdString() : std::string();
}

class CHidapiDevice : public IOrluneHidDevice {
public:
    explicit CHidapiDevice(hid_device* pDevice) : m_pDevice(pDevice) {}
    ~CHidapiDevice() override { hid_close(m_pDevice); }
    CHidapiDevice(const CHidapiDevice&) = delete;
    CHidapiDevice& operator=(const CHidapiDevice&) = delete;

    int ReadTimeout(std::uint8_t* pBuffer, std::size_t nLength, int nTimeoutMs) override {
        return hid_read_timeout(m_pDevice, pBuffer, nLength, nTimeoutMs);
    }

private:
    hid_device* m_pDevice;
};

class CHidapiDevices : public IOrluneHidDevices {
public:
    std::vector<COrluneHidDeviceInfo> Enumerate(std::uint16_t nVendorId, std::uint16_t nProductId) override {
        std::vector<COrluneHidDeviceInfo> vecDevices;
        hid_device_info* pList = hid_enumerate(nVendorId, nProductId);
        for (const hid_device_info* pInfo = pList; pInfo != nullptr; pInfo = pInfo->next) {
            vecDevices.push_back({pInfo->path != nullptr ? pInfo->path : "", pInfo->vendor_id, pInfo->product_id,
                                  Utf8(pInfo->product_string)});
        }
        hid_free_enumeration(pList);
        return vecDevices;
    }

    std::unique_ptr<IOrluneHidDevice> Open(const std::string& strPath) override {
        hid_device* pDevice = hid_open_path(strPath.c_str());
        if (pDevice == nullptr)
            return nullptr;
        return std::make_unique<CHidapiDevice>(pDevice);
    }
};

}  // namespace

std::shared_ptr<IOrluneHidDevices> CreateHidapiDevices() {
    // hidapi's own start is process-wide; it is never undone, since another
    // watcher may start later in the same process.
    static const bool bStarted = hid_init() == 0;
    if (!bStarted) {
        LogError("CreateHidapiDevices - hidapi could not start; the classroom keypad is not watched");
        return nullptr;
    }
    return std::make_shared<CHidapiDevices>();
}

}  // namespace orlune
