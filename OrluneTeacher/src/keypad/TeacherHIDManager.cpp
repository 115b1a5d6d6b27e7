#include "keypad/TeacherHIDManager.h"

#include <algorithm>
#include <array>

#include "keypad/KestrumReportAdapter.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "logging/OrluneSystemLog.h"

namespace orlune {

namespace {

// Longer than any report of a keyboard-style keypad.
constexpr std::size_t kReportSize = 64;

std::shared_ptr<TeacherHIDManager>& ProcessInstance() {
    static std::shared_ptr<TeacherHIDManager> s_spInstance;
    return s_spInstance;
}

bool IsKestrum(const COrluneHidDeviceInfo& info) {
    return info.nVendorId == TeacherHIDManager::kOrluneUSBKestrumVendorId &&
           info.nProductId == TeacherHIDManager::kOrluneUSBKestrumProductId;
}

}  // namespace

std::shared_ptr<TeacherHIDManager> TeacherHIDManager::initializeWithBlock(
    InputBlock block, std::shared_ptr<IOrluneHidDevices> spDevices) {
    static std::once_flag s_once;
    std::shared_ptr<TeacherHIDManager> spMade;
    std::call_once(s_once, [&] {
        if (!spDevices)
            spDevices = CreateHidapiDevices();
        spMade = Make(std::move(spDevices));
        spMade->config();
        spMade->setInputBlock(std::move(block));
        ProcessInstance() = spMade;
    });
    return spMade;
}

void TeacherHIDManager::uninitialize() {
    auto spInstance = std::move(ProcessInstance());
    ProcessInstance().reset();
    if (spInstance)
        spInstance->close();
}

std::shared_ptr<TeacherHIDManager> TeacherHIDManager::Make(std::shared_ptr<IOrluneHidDevices> spDevices,
                                                           std::chrono::milliseconds pollPeriod) {
    return std::shared_ptr<TeacherHIDManager>(new TeacherHIDManager(std::move(spDevices), pollPeriod));
}

TeacherHIDManager::TeacherHIDManager(std::shared_ptr<IOrluneHidDevices> spDevices, std::chrono::milliseconds pollPeriod)
    : m_spDevices(std::move(spDevices)), m_pollPeriod(pollPeriod) {}

TeacherHIDManager::~TeacherHIDManager() {
    close();
    WriteSystemLog("dealloc");
}

void TeacherHIDManager::config() {
    m_bKestrumConnected = false;
    if (m_worker.joinable() || !m_spDevices)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = false;
    }
    m_worker = std::thread([this] { run(); });
}

void TeacherHIDManager::close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
    m_inputBlock = nullptr;
}

bool TeacherHIDManager::waitPeriod() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wake.wait_for(lock, m_pollPeriod, [this] { return m_bStop; });
}

void TeacherHIDManager::postToMain(std::function<void(TeacherHIDManager&)> call) {
    std::weak_ptr<TeacherHIDManager> wpSelf = weak_from_this();
    COrluneMainQueue::Post([wpSelf, call = std::move(call)] {
        if (auto spSelf = wpSelf.lock())
            call(*spSelf);
    });
}

void TeacherHIDManager::run() {
    ORLUNE_GUARDED_VOID([&] {
        KestrumReportAdapter adapter;
        std::unique_ptr<IOrluneHidDevice> upDevice;
        COrluneHidDeviceInfo current;
        auto lastLook = std::chrono::steady_clock::now();
        const auto removed = [&] {
            upDevice.reset();
            adapter.Reset();
            postToMain([strProduct = current.strProduct](TeacherHIDManager& self) { self.deviceRemoved(strProduct); });
        };
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_bStop)
                    return;
            }
            if (!upDevice) {
                for (const COrluneHidDeviceInfo& info :
                     m_spDevices->Enumerate(kOrluneUSBKestrumVendorId, kOrluneUSBKestrumProductId)) {
                    // Another device is never opened, whatever the listing holds.
                    if (!IsKestrum(info) || !(upDevice = m_spDevices->Open(info.strPath)))
                        continue;
                    current = info;
                    postToMain([info](TeacherHIDManager& self) { self.deviceMatched(info); });
                    break;
                }
                lastLook = std::chrono::steady_clock::now();
                if (!upDevice && !waitPeriod())
                    return;
                continue;
            }
            std::array<std::uint8_t, kReportSize> report{};
            const int nRead = upDevice->ReadTimeout(report.data(), report.size(),
                                                    static_cast<int>(limits::kKeypadReadTimeout.count()));
            if (nRead < 0) {
                removed();
                if (!waitPeriod())
                    return;
                continue;
            }
            if (nRead > 0) {
                for (int nValue : adapter.Values(report.data(), static_cast<std::size_t>(nRead)))
                    postToMain([nValue](TeacherHIDManager& self) { self.inputValue(nValue); });
            }
            if (std::chrono::steady_clock::now() - lastLook >= m_pollPeriod) {
                lastLook = std::chrono::steady_clock::now();
                const auto vecListed = m_spDevices->Enumerate(kOrluneUSBKestrumVendorId, kOrluneUSBKestrumProductId);
                if (std::none_of(vecListed.begin(), vecListed.end(),
                                 [&](const COrluneHidDeviceInfo& info) { return info.strPath == current.strPath; }))
                    removed();
            }
        }
    });
}

void TeacherHIDManager::deviceMatched(const COrluneHidDeviceInfo& info) {
    m_bKestrumConnected = true;
    WriteSystemLog("detected device with name: " + info.strProduct + " product id: " + std::to_string(info.nProductId) +
                   " vendor id: " + std::to_string(info.nVendorId));
}

void TeacherHIDManager::deviceRemoved(const std::string& strProduct) {
    m_bKestrumConnected = false;
    WriteSystemLog("removed device with name: " + strProduct);
}

void TeacherHIDManager::inputValue(std::int64_t nValue) {
    if (!m_bKestrumConnected || nValue == 0)
        return;
    if (nValue == 1) {
        m_bNeedsProcessing = true;
        return;
    }
    if (!m_bNeedsProcessing)
        return;
    m_bNeedsProcessing = false;
    if (m_inputBlock)
        m_inputBlock(static_cast<int>(nValue));
}

}  // namespace orlune
