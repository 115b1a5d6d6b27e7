#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "keypad/KestrumReportAdapter.h"
#include "OrluneQtTestLoop.h"
#include "logging/OrluneSystemLog.h"
#include "keypad/TeacherHIDManager.h"

using namespace orlune;

namespace {

using Report = std::vector<std::uint8_t>;

// A keyboard-style report with these keys down.
Report Keys(std::initializer_list<std::uint8_t> keys) {
    Report report(8, 0);
    std::size_t n = 2;
    for (std::uint8_t key : keys)
        report[n++] = key;
    return report;
}

// Stands in for hidapi: devices the test plugs in and out, reports it
// queues. A read waits for a report (or the device's end) at most its time-out.
class FakeHidDevices : public IOrluneHidDevices {
public:
    struct CState {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<std::string, COrluneHidDeviceInfo> plugged;
        std::map<std::string, std::deque<Report>> reports;
        std::vector<std::string> opened;
        int nOpenReaders = 0;
    };

    class Device : public IOrluneHidDevice {
    public:
        Device(std::shared_ptr<CState> spState, std::string strPath)
            : m_spState(std::move(spState)), m_strPath(std::move(strPath)) {
            std::lock_guard<std::mutex> lock(m_spState->mutex);
            ++m_spState->nOpenReaders;
        }
        ~Device() override {
            std::lock_guard<std::mutex> lock(m_spState->mutex);
            --m_spState->nOpenReaders;
            m_spState->changed.notify_all();
        }
        int ReadTimeout(std::uint8_t* pBuffer, std::size_t nLength, int nTimeoutMs) override {
            std::unique_lock<std::mutex> lock(m_spState->mutex);
            auto& queue = m_spState->reports[m_strPath];
            m_spState->changed.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                        [&] { return !queue.empty() || m_spState->plugged.count(m_strPath) == 0; });
            if (m_spState->plugged.count(m_strPath) == 0)
                return -1;
            if (queue.empty())
                return 0;
            const Report report = queue.front();
            queue.pop_front();
            const std::size_t n = std::min(nLength, report.size());
            std::copy_n(report.begin(), n, pBuffer);
            return static_cast<int>(n);
        }

    private:
        std::shared_ptr<CState> m_spState;
        std::string m_strPath;
    };

    std::shared_ptr<CState> spState = std::make_shared<CState>();

    void Plug(const std::string& strPath, std::uint16_t nVendor, std::uint16_t nProduct) {
        std::lock_guard<std::mutex> lock(spState->mutex);
        spState->plugged[strPath] = {strPath, nVendor, nProduct, "Kestrum keypad"};
    }
    void Unplug(const std::string& strPath) {
        std::lock_guard<std::mutex> lock(spState->mutex);
        spState->plugged.erase(strPath);
        spState->changed.notify_all();
    }
    void Send(const std::string& strPath, const Report& report) {
        std::lock_guard<std::mutex> lock(spState->mutex);
        spState->reports[strPath].push_back(report);
        spState->changed.notify_all();
    }
    std::vector<std::string> Opened() {
        std::lock_guard<std::mutex> lock(spState->mutex);
        return spState->opened;
    }
    int OpenReaders() {
        std::lock_guard<std::mutex> lock(spState->mutex);
        return spState->nOpenReaders;
    }

    // Lists every plugged device, whatever ids were asked for.
    std::vector<COrluneHidDeviceInfo> Enumerate(std::uint16_t, std::uint16_t) override {
        std::lock_guard<std::mutex> lock(spState->mutex);
        std::vector<COrluneHidDeviceInfo> vecDevices;
        for (const auto& [strPath, info] : spState->plugged)
            vecDevices.push_back(info);
        return vecDevices;
    }
    std::unique_ptr<IOrluneHidDevice> Open(const std::string& strPath) override {
        {
            std::lock_guard<std::mutex> lock(spState->mutex);
            if (spState->plugged.count(strPath) == 0)
                return nullptr;
            spState->opened.push_back(strPath);
        }
        return std::make_unique<Device>(spState, strPath);
    }
};

constexpr std::uint16_t kVendor = 0x1130;
constexpr std::uint16_t kProduct = 0x3101;

class TeacherKeypadTest : public testing::Test {
protected:
    void SetUp() override {
        SetSystemLogSinkForTesting([this](const std::string& strLine) { m_vecSystemLog.push_back(strLine); });
    }
    void TearDown() override {
        if (m_spManager)
            m_spManager->close();
        m_spManager.reset();
        SetSystemLogSinkForTesting({});
    }

    // A watcher over the fake that looks for devices every 20 ms.
    void Watch() {
        m_spManager = TeacherHIDManager::Make(m_spDevices, std::chrono::milliseconds(20));
        m_spManager->setInputBlock([this](int nValue) { m_vecKeys.push_back(nValue); });
        m_spManager->config();
    }
    bool WaitConnected(bool bConnected) {
        return RunMainLoopUntil([&] { return m_spManager->isKestrumConnected() == bConnected; });
    }

    std::shared_ptr<FakeHidDevices> m_spDevices = std::make_shared<FakeHidDevices>();
    std::shared_ptr<TeacherHIDManager> m_spManager;
    std::vector<int> m_vecKeys;
    std::vector<std::string> m_vecSystemLog;
};

// The key-value filter, value by value, with a keypad attached.
TEST_F(TeacherKeypadTest, ValueTable) {
    struct CCase {
        std::vector<std::int64_t> values;
        std::vector<int> delivered;
    };
    const CCase cases[] = {
        {{1, 104, 0}, {104}},    {{104}, {}},
        {{1, 104, 105}, {104}},  {{1, 1, 112}, {112}},
        {{0, 1, 0, 114}, {114}}, {{1, 107, 1, 105}, {107, 105}},
    };
    for (const CCase& entry : cases) {
        m_spManager = TeacherHIDManager::Make(m_spDevices);
        m_spManager->setInputBlock([this](int nValue) { m_vecKeys.push_back(nValue); });
        m_spManager->deviceMatched({"/dev/hidraw9", kVendor, kProduct, "Kestrum"});
        m_vecKeys.clear();
        for (std::int64_t nValue : entry.values)
            m_spManager->inputValue(nValue);
        EXPECT_EQ(m_vecKeys, entry.delivered) << testing::PrintToString(entry.values);
    }
}

TEST_F(TeacherKeypadTest, ValuesWhileDetachedAreIgnored) {
    m_spManager = TeacherHIDManager::Make(m_spDevices);
    m_spManager->setInputBlock([this](int nValue) { m_vecKeys.push_back(nValue); });
    m_spManager->inputValue(1);
    m_spManager->inputValue(104);
    m_spManager->deviceMatched({"/dev/hidraw9", kVendor, kProduct, "Kestrum"});
    m_spManager->deviceRemoved("Kestrum");
    m_spManager->inputValue(1);
    m_spManager->inputValue(105);
    EXPECT_TRUE(m_vecKeys.empty());
    m_spManager->deviceMatched({"/dev/hidraw9", kVendor, kProduct, "Kestrum"});
    m_spManager->inputValue(1);
    m_spManager->inputValue(107);
    EXPECT_EQ(m_vecKeys, std::vector<int>{107});
    EXPECT_EQ(m_vecSystemLog,
              (std::vector<std::string>{"detected device with name: Kestrum product id: 12545 vendor id: 4400",
                                        "removed device with name: Kestrum",
                                        "detected device with name: Kestrum product id: 12545 vendor id: 4400"}));
}

TEST(KestrumReportAdapterTest, ReportsBecomeValues) {
    KestrumReportAdapter adapter;
    struct CStep {
        Report report;
        std::vector<int> values;
    };
    const CStep steps[] = {
        {Keys({0x68}), {1, 104}},                // press
        {Keys({0x68}), {}},                      // held: nothing new
        {Keys({}), {0}},                         // release
        {Keys({0x69, 0x70}), {1, 105, 1, 112}},  // two keys at once
        {Keys({0x70}), {0}},                     // one of them released
        {Keys({0x70, 0x6b}), {1, 107}},          // another joins
        {Keys({1, 1, 1, 1, 1, 1}), {}},          // roll-over: no change known
        {Keys({}), {0, 0}},                      // both released
        {Report{0, 0}, {}},                      // too short to hold a key
    };
    for (const CStep& step : steps)
        EXPECT_EQ(adapter.Values(step.report.data(), step.report.size()), step.values)
            << testing::PrintToString(step.report);
}

TEST_F(TeacherKeypadTest, AKeypadIsFoundReadAndLost) {
    m_spDevices->Plug("/dev/hidraw-other", 0x046d, 0xc31c);
    m_spDevices->Plug("/dev/hidraw-near", kVendor, 0x3102);
    Watch();
    m_spDevices->Plug("/dev/hidraw-keypad", kVendor, kProduct);
    ASSERT_TRUE(WaitConnected(true));
    EXPECT_EQ(m_spDevices->Opened(), std::vector<std::string>{"/dev/hidraw-keypad"}) << "other ids are never opened";

    // Press and release, then two keys: each press passes once.
    m_spDevices->Send("/dev/hidraw-keypad", Keys({104}));
    m_spDevices->Send("/dev/hidraw-keypad", Keys({}));
    m_spDevices->Send("/dev/hidraw-keypad", Keys({112, 114}));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_vecKeys.size() == 3; }));
    EXPECT_EQ(m_vecKeys, (std::vector<int>{104, 112, 114}));

    // Gone in the middle of reading: removed, and found again when it comes back.
    m_spDevices->Unplug("/dev/hidraw-keypad");
    ASSERT_TRUE(WaitConnected(false));
    EXPECT_TRUE(RunMainLoopUntil([&] { return m_spDevices->OpenReaders() == 0; }));
    m_spDevices->Plug("/dev/hidraw-keypad", kVendor, kProduct);
    ASSERT_TRUE(WaitConnected(true));
    m_spDevices->Send("/dev/hidraw-keypad", Keys({105}));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_vecKeys.size() == 4; }));
    EXPECT_EQ(m_vecKeys.back(), 105);
}

TEST_F(TeacherKeypadTest, CloseJoinsTheWorkerWhileItReads) {
    m_spDevices->Plug("/dev/hidraw-keypad", kVendor, kProduct);
    Watch();
    ASSERT_TRUE(WaitConnected(true));
    m_spManager->close();
    // The worker is gone: its device was closed and nothing is read any more.
    EXPECT_EQ(m_spDevices->OpenReaders(), 0);
    m_spDevices->Send("/dev/hidraw-keypad", Keys({104}));
    m_spManager.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_vecKeys.empty());
}

// The process's watcher: made once, the block set, uninitialize joins it,
// and no second one is made afterwards.
TEST_F(TeacherKeypadTest, TheProcessWatcherIsMadeOnce) {
    static bool s_bRan = false;
    if (std::exchange(s_bRan, true))
        GTEST_SKIP() << "the process watcher is made once per process";
    m_spDevices->Plug("/dev/hidraw-keypad", kVendor, kProduct);
    std::vector<int> vecKeys;
    auto spFirst = TeacherHIDManager::initializeWithBlock([&](int n) { vecKeys.push_back(n); }, m_spDevices);
    ASSERT_NE(spFirst, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return spFirst->isKestrumConnected(); }));
    m_spDevices->Send("/dev/hidraw-keypad", Keys({104}));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !vecKeys.empty(); }));
    EXPECT_EQ(TeacherHIDManager::initializeWithBlock([](int) {}, m_spDevices), nullptr);
    TeacherHIDManager::uninitialize();
    EXPECT_EQ(m_spDevices->OpenReaders(), 0);
    EXPECT_EQ(TeacherHIDManager::initializeWithBlock([](int) {}, m_spDevices), nullptr);
    spFirst.reset();
    EXPECT_EQ(m_spDevices->OpenReaders(), 0);
}

}  // namespace
