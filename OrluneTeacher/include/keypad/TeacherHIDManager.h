#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "keypad/IOrluneHidDevices.h"
#include "OrluneTeacherLimits.h"

namespace orlune {

// Watches for the USB classroom keypad (vendor 0x1130, product 0x3101) and
// hands the key values it sends to an input block on the main thread.
//
// A worker thread looks for the keypad every poll period, opens the first
// one it finds, reads its reports (a read error counts as the keypad being
// removed) and turns them into key values; matching, removal and every
// value are then handled on the main thread, in order. There a key value
// passes only as the first value other than 0 and 1 after a 1; values that
// arrive while no keypad is attached are ignored.
//
// The process has at most one watcher made by initializeWithBlock; more may
// be made with Make (tests). close and destruction join the worker.
class TeacherHIDManager : public std::enable_shared_from_this<TeacherHIDManager> {
public:
    using InputBlock = std::function<void(int nKeyValue)>;

    static constexpr std::int32_t kOrluneUSBKestrumVendorId = 0x1130;
    static constexpr std::int32_t kOrluneUSBKestrumProductId = 0x3101;

    // The process's watcher, made once (over hidapi when spDevices is null):
    // config, then the block. Null when it was made before, even when it was
    // uninitialized since. Main thread.
    static std::shared_ptr<TeacherHIDManager> initializeWithBlock(InputBlock block,
                                                                  std::shared_ptr<IOrluneHidDevices> spDevices = {});
    // Closes and drops the process's watcher. Main thread.
    static void uninitialize();

    // A watcher that is not yet watching.
    static std::shared_ptr<TeacherHIDManager> Make(std::shared_ptr<IOrluneHidDevices> spDevices,
                                                   std::chrono::milliseconds pollPeriod = limits::kKeypadPollPeriod);
    ~TeacherHIDManager();
    TeacherHIDManager(const TeacherHIDManager&) = delete;
    TeacherHIDManager& operator=(const TeacherHIDManager&) = delete;

    // Starts watching (no keypad attached until one is found).
    void config();
    // Stops watching: joins the worker, forgets the block.
    void close();

    void setInputBlock(InputBlock block) { m_inputBlock = std::move(block); }
    bool isKestrumConnected() const { return m_bKestrumConnected; }

    // Main thread: what the watcher does with each device event.
    void deviceMatched(const COrluneHidDeviceInfo& info);
    void deviceRemoved(const std::string& strProduct);
    void inputValue(std::int64_t nValue);

private:
    TeacherHIDManager(std::shared_ptr<IOrluneHidDevices> spDevices, std::chrono::milliseconds pollPeriod);
    void run();
    // Waits for the period or the stop request; false once stopping.
    bool waitPeriod();
    void postToMain(std::function<void(TeacherHIDManager&)> call);

    std::shared_ptr<IOrluneHidDevices> m_spDevices;
    const std::chrono::milliseconds m_pollPeriod;
    InputBlock m_inputBlock;
    // Main thread only.
    bool m_bKestrumConnected = false;
    bool m_bNeedsProcessing = false;

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;  // guarded by m_mutex
};

}  // namespace orlune
