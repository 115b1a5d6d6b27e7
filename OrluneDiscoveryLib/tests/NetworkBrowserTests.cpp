// The network browser's discovery: the manager and the service browsing over
// a DNS-SD backend the test drives, and the Avahi backend without a daemon and
// against real daemons on a network of namespaces.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AvahiDaemonLab.h"
#include "OrluneAppleDiscoveryService.h"
#include "OrluneAvahiDnsSdBackend.h"
#include "OrluneDiscoveryManager.h"
#include "OrluneFakeDnsSdBackend.h"
#include "OrluneLogCapture.h"
#include "OrluneNetnsLab.h"
#include "OrluneTempFolderTest.h"
#include "OrluneStringHelpers.h"

namespace {

using namespace std::chrono_literals;

// Before any test: the Avahi client reaches its daemon over the system bus,
// and this program's tests use a private one (see CPrivateSystemBus).
const bool g_bPrivateSystemBus = orlune::test::CPrivateSystemBus::PointThisProcessAtIt();

const std::string kAfp = "_afpovertcp._tcp";
const std::string kWorkstation = "_workstation._tcp";
constexpr auto kBrowserWatchdog = 30s;

// Records every report as text, with the thread it came on. A report can be
// held inside the sink until Release.
class CRecordingDiscoverySink : public IOrluneDiscoveryEvents {
public:
    void OnServiceResolved(orlune::q_string strName, std::uint32_t nIPv4) override {
        std::array<std::uint8_t, 4> bytes{};
        std::memcpy(bytes.data(), &nIPv4, 4);
        Record("Resolved:" + orlune::q_string_To_utf8(strName) + "@" + std::to_string(bytes[0]) + "." +
               std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." + std::to_string(bytes[3]));
    }
    void OnServiceRemoved(orlune::q_string strName) override { Record("Removed:" + orlune::q_string_To_utf8(strName)); }

    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, kBrowserWatchdog, [&] { return m_vecEvents.size() >= count; });
    }
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecEvents;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecThreads;
    }
    void Hold() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHold = true;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHold = false;
        m_cv.notify_all();
    }
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, kBrowserWatchdog, [&] { return m_bHeld; });
    }

private:
    void Record(std::string event) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_vecEvents.push_back(std::move(event));
        m_vecThreads.push_back(std::this_thread::get_id());
        m_bHeld = m_bHold;
        m_cv.notify_all();
        m_cv.wait_for(lock, kBrowserWatchdog, [&] { return !m_bHold; });
        m_bHeld = false;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_vecEvents;
    std::vector<std::thread::id> m_vecThreads;
    bool m_bHold = false;
    bool m_bHeld = false;
};

class NetworkBrowser : public testing::Test {
protected:
    void MakeManager(std::chrono::milliseconds resolveTimeout = 60s) {
        std::shared_ptr<IOrluneDnsSdBackend> backend = m_spBackend;
        m_spManager = std::make_shared<COrluneDiscoveryManager>([backend] { return backend; }, resolveTimeout);
    }
    void SetUp() override { MakeManager(); }
    void TearDown() override { m_spManager.reset(); }

    bool StartBrowsing() { return m_spManager->StartService(orlune::eDiscoveryServiceBrowsing, m_spSink); }
    bool StopBrowsing() { return m_spManager->StopService(orlune::eDiscoveryServiceBrowsing); }
    // Resolutions started so far reach count.
    bool WaitResolving(std::size_t count) {
        return m_spBackend->WaitFor([&](const auto& counts) { return counts.nResolutionsStarted >= count; });
    }

    std::shared_ptr<COrluneFakeDnsSdBackend> m_spBackend = std::make_shared<COrluneFakeDnsSdBackend>();
    std::shared_ptr<CRecordingDiscoverySink> m_spSink = std::make_shared<CRecordingDiscoverySink>();
    std::shared_ptr<COrluneDiscoveryManager> m_spManager;
};

TEST_F(NetworkBrowser, KindsAndTheirLimits) {
    COrluneLogCapture log;
    EXPECT_FALSE(m_spManager->StartService(static_cast<orlune::OrluneDiscoveryServices>(3), m_spSink));
    EXPECT_FALSE(m_spManager->StopService(static_cast<orlune::OrluneDiscoveryServices>(7)));
    EXPECT_FALSE(m_spManager->StartService(static_cast<orlune::OrluneDiscoveryServices>(-1), m_spSink));
    EXPECT_TRUE(m_spManager->StartService(orlune::eDiscoveryOnline, m_spSink));
    EXPECT_TRUE(m_spManager->StartService(orlune::eDiscoveryUnitTest, m_spSink));
    EXPECT_TRUE(m_spManager->StopService(orlune::eDiscoveryOnline));
    EXPECT_TRUE(m_spManager->StopService(orlune::eDiscoveryUnitTest));
    EXPECT_TRUE(StopBrowsing());
    EXPECT_TRUE(StopBrowsing());
    EXPECT_EQ(log.Count("WARNING", "COrluneDiscoveryManager::StartService - invalid service type."), 2u);
    EXPECT_EQ(log.Count("WARNING", "COrluneDiscoveryManager::StopService - invalid service type."), 1u);
    EXPECT_EQ(log.Count("DEBUG", "COrluneDiscoveryManager::RemoveService - service already removed."), 2u);
    EXPECT_EQ(log.Count("DEBUG", "Start Online Service"), 1u);
    EXPECT_TRUE(m_spSink->Events().empty());
    EXPECT_EQ(m_spBackend->Counts().nActiveBrowses, 0u);
}

TEST_F(NetworkBrowser, BrowsesBothTypesInLocalAndASecondStartChangesNothing) {
    COrluneLogCapture log;
    ASSERT_TRUE(StartBrowsing());
    auto other = std::make_shared<CRecordingDiscoverySink>();
    EXPECT_TRUE(m_spManager->StartService(orlune::eDiscoveryServiceBrowsing, other));
    EXPECT_EQ(m_spBackend->BrowsedTypes(), (std::vector<std::string>{kAfp, kWorkstation}));
    EXPECT_EQ(m_spBackend->BrowsedDomains(), (std::vector<std::string>{"local.", "local."}));

    m_spBackend->Add(kAfp, "Lab-01");
    ASSERT_TRUE(WaitResolving(1));
    m_spBackend->CompleteResolve(kAfp, "Lab-01", {COrluneFakeDnsSdBackend::IPv4(10, 0, 0, 7)});
    ASSERT_TRUE(m_spSink->WaitFor(1));
    EXPECT_TRUE(other->Events().empty());
    EXPECT_EQ(log.Count("DEBUG", "COrluneDiscoveryManager::AddService - service already exist."), 1u);
}

TEST_F(NetworkBrowser, BothTypesOfOneComputerUnderOneNameOnTheLoopThread) {
    ASSERT_TRUE(StartBrowsing());
    m_spBackend->Add(kWorkstation, "Lab-07 [00:11:22:33:44:55]");
    m_spBackend->Add(kAfp, "Lab-07");
    ASSERT_TRUE(WaitResolving(2));
    // The first IPv4 address in the backend's order; IPv6 ones are passed over.
    m_spBackend->CompleteResolve(
        kWorkstation, "Lab-07 [00:11:22:33:44:55]",
        {COrluneFakeDnsSdBackend::IPv6Loopback(), COrluneFakeDnsSdBackend::IPv4(192, 168, 1, 20),
         COrluneFakeDnsSdBackend::IPv4(10, 0, 0, 1)});
    m_spBackend->CompleteResolve(kAfp, "Lab-07", {COrluneFakeDnsSdBackend::IPv4(192, 168, 1, 20)});
    m_spBackend->Remove(kWorkstation, "Lab-07 [00:11:22:33:44:55]");
    m_spBackend->Remove(kAfp, "Lab-07");
    ASSERT_TRUE(m_spSink->WaitFor(4));
    EXPECT_EQ(m_spSink->Events(),
              (std::vector<std::string>{"Resolved:Lab-07@192.168.1.20", "Resolved:Lab-07@192.168.1.20",
                                        "Removed:Lab-07", "Removed:Lab-07"}));
    for (const auto& thread : m_spSink->Threads()) {
        EXPECT_EQ(thread, m_spBackend->LoopThreadId());
    }
    // Each resolution ended with its first report.
    EXPECT_TRUE(m_spBackend->WaitFor([](const auto& counts) { return counts.nActiveResolutions == 0; }));
}

TEST_F(NetworkBrowser, TheAddressReachesTheSinkInNetworkByteOrder) {
    struct CSink : IOrluneDiscoveryEvents {
        std::promise<std::uint32_t> address;
        void OnServiceResolved(orlune::q_string, std::uint32_t nIPv4) override { address.set_value(nIPv4); }
        void OnServiceRemoved(orlune::q_string) override {}
    };
    auto sink = std::make_shared<CSink>();
    auto reported = sink->address.get_future();
    ASSERT_TRUE(m_spManager->StartService(orlune::eDiscoveryServiceBrowsing, sink));
    m_spBackend->Add(kAfp, "Mac");
    ASSERT_TRUE(WaitResolving(1));
    m_spBackend->CompleteResolve(kAfp, "Mac", {COrluneFakeDnsSdBackend::IPv4(192, 168, 1, 20)});
    ASSERT_EQ(reported.wait_for(kBrowserWatchdog), std::future_status::ready);
    const std::uint32_t nIPv4 = reported.get();
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &nIPv4, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0xC0, 0xA8, 0x01, 0x14}));
}

TEST_F(NetworkBrowser, AnIPv6OnlyInstanceIsNeverResolvedButItsRemovalIsReported) {
    ASSERT_TRUE(StartBrowsing());
    m_spBackend->Add(kAfp, "v6-only");
    ASSERT_TRUE(WaitResolving(1));
    m_spBackend->CompleteResolve(kAfp, "v6-only", {COrluneFakeDnsSdBackend::IPv6Loopback()});
    m_spBackend->Remove(kAfp, "v6-only");
    ASSERT_TRUE(m_spSink->WaitFor(1));
    ASSERT_TRUE(m_spBackend->Drain());
    EXPECT_EQ(m_spSink->Events(), (std::vector<std::string>{"Removed:v6-only"}));
}

TEST(NetworkBrowserNames, WorkstationSuffixIsCutOnlyWhenItIsExactlyThere) {
    struct CCase {
        const char* input;
        const char* expected;
    };
    const CCase cases[] = {
        {"Lab-07 [00:11:22:33:44:55]", "Lab-07"},
        {"Lab-07 [ab]", "Lab-07 [ab]"},
        {"Room [2] [00:11:22:33:44:55]", "Room [2] [00:11:22:33:44:55]"},
        {"Lab-07 [00:11:22:33:44:55] ", "Lab-07 [00:11:22:33:44:55] "},
        {" [00:11:22:33:44:55]", ""},
        // Shorter than the suffix: nothing is measured from before the name.
        {"]", "]"},
        {"a]", "a]"},
        {" [x]", " [x]"},
        {"Lab [00:11:22:33:44:5]", "Lab [00:11:22:33:44:5]"},
    };
    for (const auto& test : cases) {
        std::array<char, 256> buffer{};
        std::strncpy(buffer.data(), test.input, buffer.size() - 1);
        COrluneAppleDiscoveryService::TrimWorkstationService(buffer.data());
        EXPECT_STREQ(buffer.data(), test.expected) << test.input;
    }
}

TEST(NetworkBrowserNames, ALongNameIsCutBeforeACharacterThatDoesNotFitWhole) {
    std::string name;
    for (int i = 0; i < 150; ++i) {
        name += "\xC3\xA9";  // two bytes each
    }
    // 255 bytes fit: 127 whole characters, the half of the 128th is left out.
    EXPECT_EQ(COrluneAppleDiscoveryService::ReportedName(name), std::u16string(127, u'\u00E9'));
    EXPECT_EQ(COrluneAppleDiscoveryService::ReportedName(std::string("abc\0def", 7)), u"abc");
}

TEST(NetworkBrowserNames, EmptyAndNullNamesAreLogged) {
    COrluneLogCapture log;
    char empty[1] = {'\0'};
    COrluneAppleDiscoveryService::TrimWorkstationService(empty);
    COrluneAppleDiscoveryService::TrimServiceName(nullptr);
    EXPECT_STREQ(empty, "");
    EXPECT_EQ(log.Count("ERROR", "COrluneAppleDiscoveryService::TrimWorkstationService - invalid service name"), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneAppleDiscoveryService::TrimServiceName - invalid service name"), 1u);
}

TEST_F(NetworkBrowser, AnEmptyNameIsLoggedAndStillReported) {
    ASSERT_TRUE(StartBrowsing());
    m_spBackend->Add(kAfp, "");
    ASSERT_TRUE(WaitResolving(1));
    m_spBackend->CompleteResolve(kAfp, "", {COrluneFakeDnsSdBackend::IPv4(10, 0, 0, 2)});
    ASSERT_TRUE(m_spSink->WaitFor(1));
    EXPECT_EQ(m_spSink->Events(), (std::vector<std::string>{"Resolved:@10.0.0.2"}));
}

TEST_F(NetworkBrowser, AResolutionThatFindsNothingTimesOutAndEnds) {
    COrluneLogCapture log;
    MakeManager(50ms);
    ASSERT_TRUE(StartBrowsing());
    m_spBackend->Add(kAfp, "silent");
    ASSERT_TRUE(m_spBackend->WaitFor(
        [](const auto& counts) { return counts.nResolutionsTimedOut == 1 && counts.nActiveResolutions == 0; }));
    // A late answer finds no resolution; the marker after it is the only report.
    m_spBackend->CompleteResolve(kAfp, "silent", {COrluneFakeDnsSdBackend::IPv4(10, 0, 0, 3)});
    m_spBackend->Remove(kAfp, "marker");
    ASSERT_TRUE(m_spSink->WaitFor(1));
    ASSERT_TRUE(m_spBackend->Drain());
    EXPECT_EQ(m_spSink->Events(), (std::vector<std::string>{"Removed:marker"}));
    EXPECT_EQ(log.Count("ERROR", "NetServiceBrowserResolveCallback - received error" +
                                     std::to_string(IOrluneDnsSdBackend::kTimedOut)),
              1u);
}

TEST_F(NetworkBrowser, StopCancelsRunningResolutionsAndNothingIsReportedAfterIt) {
    ASSERT_TRUE(StartBrowsing());
    m_spBackend->Add(kAfp, "one");
    m_spBackend->Add(kWorkstation, "two");
    ASSERT_TRUE(WaitResolving(2));
    ASSERT_TRUE(StopBrowsing());
    const auto counts = m_spBackend->Counts();
    EXPECT_EQ(counts.nActiveBrowses, 0u);
    EXPECT_EQ(counts.nActiveResolutions, 0u);
    EXPECT_EQ(counts.nResolutionsCancelled, 2u);
    m_spBackend->CompleteResolve(kAfp, "one", {COrluneFakeDnsSdBackend::IPv4(10, 0, 0, 4)});
    m_spBackend->Remove(kWorkstation, "two");
    ASSERT_TRUE(m_spBackend->Drain());
    EXPECT_TRUE(m_spSink->Events().empty());
}

TEST_F(NetworkBrowser, AStopWhileAReportIsUnderWayReturnsAfterItAndNothingFollows) {
    ASSERT_TRUE(StartBrowsing());
    m_spSink->Hold();
    m_spBackend->Remove(kAfp, "first");
    ASSERT_TRUE(m_spSink->WaitHeld());
    // Queued behind the held report: they run while or after Stop closes.
    for (int i = 0; i < 20; ++i) {
        m_spBackend->Remove(kAfp, "late-" + std::to_string(i));
    }
    auto stopped = std::async(std::launch::async, [&] { return StopBrowsing(); });
    m_spSink->Release();
    ASSERT_EQ(stopped.wait_for(kBrowserWatchdog), std::future_status::ready);
    ASSERT_TRUE(stopped.get());
    const std::size_t atStop = m_spSink->Events().size();
    ASSERT_TRUE(m_spBackend->Drain());
    EXPECT_EQ(m_spSink->Events().size(), atStop);
}

TEST_F(NetworkBrowser, ARefreshReportsEveryInstanceAgain) {
    ASSERT_TRUE(StartBrowsing());
    m_spBackend->Remove(kAfp, "before");
    ASSERT_TRUE(m_spSink->WaitFor(1));
    ASSERT_TRUE(StopBrowsing());
    ASSERT_TRUE(StartBrowsing());
    EXPECT_EQ(m_spBackend->Counts().nActiveBrowses, 2u);
    m_spBackend->Remove(kAfp, "after");
    ASSERT_TRUE(m_spSink->WaitFor(2));
    EXPECT_EQ(m_spSink->Events(), (std::vector<std::string>{"Removed:before", "Removed:after"}));
}

TEST_F(NetworkBrowser, SearchesRefusedForBothTypesLeaveNoServiceAndAreTriedAgain) {
    COrluneLogCapture log;
    m_spBackend->RefuseBrowse(kAfp, 5);
    m_spBackend->RefuseBrowse(kWorkstation, 6);
    EXPECT_FALSE(StartBrowsing());
    m_spBackend->RefuseBrowse(kAfp, 0);
    EXPECT_TRUE(StartBrowsing());
    EXPECT_EQ(m_spBackend->BrowsedTypes(), (std::vector<std::string>{kAfp}));
    // The causes are the errors; the manager only says it did not start.
    EXPECT_EQ(log.Count("INFO", "COrluneDiscoveryManager::AddService - can't start discovery service."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneAppleDiscoveryService::Start - error [5] when searching for services"), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneAppleDiscoveryService::Start - error [6] when searching for services"), 2u);
}

TEST_F(NetworkBrowser, BackendErrorsAreLoggedAndBrowsingGoesOn) {
    COrluneLogCapture log;
    ASSERT_TRUE(StartBrowsing());
    m_spBackend->FailBrowse(kAfp, 42);
    m_spBackend->Add(kAfp, "broken");
    ASSERT_TRUE(WaitResolving(1));
    m_spBackend->FailResolve(kAfp, "broken", 17);
    ASSERT_TRUE(m_spBackend->WaitFor([](const auto& counts) { return counts.nActiveResolutions == 0; }));
    m_spBackend->RefuseResolve(9);
    m_spBackend->Add(kAfp, "refused");
    m_spBackend->Remove(kAfp, "marker");
    ASSERT_TRUE(m_spSink->WaitFor(1));
    EXPECT_EQ(m_spSink->Events(), (std::vector<std::string>{"Removed:marker"}));
    EXPECT_EQ(log.Count("ERROR", "NetServiceBrowserCallback - received error42"), 1u);
    EXPECT_EQ(log.Count("ERROR", "NetServiceBrowserResolveCallback - received error17"), 1u);
    EXPECT_EQ(log.Count("ERROR", "NetServiceBrowserCallback - error [9] when resolving a service"), 1u);
}

TEST_F(NetworkBrowser, ASinkReleasedByTheApplicationDropsReports) {
    COrluneLogCapture log;
    ASSERT_TRUE(StartBrowsing());
    m_spSink.reset();
    m_spBackend->Remove(kAfp, "gone");
    m_spBackend->Add(kAfp, "still-browsing");
    ASSERT_TRUE(WaitResolving(1));
    m_spBackend->CompleteResolve(kAfp, "still-browsing", {COrluneFakeDnsSdBackend::IPv4(10, 0, 0, 5)});
    ASSERT_TRUE(m_spBackend->Drain());
    EXPECT_EQ(log.Count("ERROR", "COrluneDiscoveryService::NotifyServiceRemoved - null discovery events handler"), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneDiscoveryService::NotifyServiceResolved - null discovery events handler"), 1u);
}

TEST_F(NetworkBrowser, ReleasingTheManagerEndsTheSearches) {
    ASSERT_TRUE(StartBrowsing());
    m_spBackend->Add(kAfp, "pending");
    ASSERT_TRUE(WaitResolving(1));
    m_spManager.reset();
    const auto counts = m_spBackend->Counts();
    EXPECT_EQ(counts.nActiveBrowses, 0u);
    EXPECT_EQ(counts.nActiveResolutions, 0u);
}

bool AvahiDaemonRuns() {
    struct stat info {};
    return ::stat("/run/avahi-daemon/socket", &info) == 0;
}

TEST(AvahiBackend, WithoutADaemonItFailsCleanly) {
    if (AvahiDaemonRuns()) {
        GTEST_SKIP() << "an Avahi daemon runs here";
    }
    COrluneLogCapture log;
    int nError = 0;
    EXPECT_EQ(COrluneAvahiDnsSdBackend::Create(nError), nullptr);
    EXPECT_NE(nError, 0);
    // The production manager then refuses browsing and can try again later.
    COrluneDiscoveryManager manager;
    auto sink = std::make_shared<CRecordingDiscoverySink>();
    EXPECT_FALSE(manager.StartService(orlune::eDiscoveryServiceBrowsing, sink));
    EXPECT_FALSE(manager.StartService(orlune::eDiscoveryServiceBrowsing, sink));
    EXPECT_TRUE(manager.StopService(orlune::eDiscoveryServiceBrowsing));
    // A computer without the daemon is a normal one: said, but no error.
    EXPECT_EQ(log.Count("INFO", "COrluneDiscoveryManager::AddService - can't start discovery service."), 2u);
    EXPECT_EQ(log.CountContaining("INFO", "COrluneAvahiDnsSdBackend::Create - no service daemon"), 3u);
    EXPECT_EQ(log.CountContaining("ERROR", ""), 0u);
}

class AvahiDaemons : public COrluneTempFolderTest {};

// Three computers with Debian's avahi-daemon configuration as shipped (no
// workstation record of the daemon's own): the teacher's, a student
// computer with the student package's service file, and one without it.
// The production browser, talking to the daemon of the teacher's computer,
// finds the student computer under its host name with its address, never
// the other one, and hears the student computer go once its daemon shuts
// down and says goodbye. The daemons here read the record from a folder of
// the test's own, unchrooted; that the installed package's record reaches
// Debian's daemon as its own unit starts it, chrooted, is checked by the
// package phase (scripts/package-checks/avahi.sh).
TEST_F(AvahiDaemons, FindAStudentComputerOnAStockSystemAndLoseItWhenItsDaemonEnds) {
    ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
    if (const std::string missing = orlune::test::AvahiLabMissing(); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    COrluneNetnsLab lab(3);
    if (!lab.IsReady()) {
        GTEST_SKIP() << lab.GetReason();
    }
    ASSERT_TRUE(g_bPrivateSystemBus);
    orlune::test::CPrivateSystemBus bus;
    ASSERT_TRUE(bus.Start());
    orlune::test::CPrivateSystemBus studentBus("student");
    ASSERT_TRUE(studentBus.Start());
    orlune::test::CPrivateSystemBus otherBus("other");
    ASSERT_TRUE(otherBus.Start());
    const std::filesystem::path folder(m_folder.string());
    const auto none = folder / "no-services";
    const auto package = folder / "student-package-services";
    ASSERT_TRUE(std::filesystem::create_directory(none));
    ASSERT_TRUE(std::filesystem::create_directory(package));
    std::filesystem::copy_file(ORLUNE_STUDENT_AVAHI_SERVICE, package / "orlune-student.service");

    orlune::test::CAvahiDaemon local;
    ASSERT_TRUE(local.Start(lab.GetNamespaceFd(0), "orlune-teacher", none, bus.Address())) << local.Output();
    orlune::test::CAvahiDaemon student;
    ASSERT_TRUE(student.Start(lab.GetNamespaceFd(1), "orlune-lab-pc", package, studentBus.Address()))
        << student.Output();
    orlune::test::CAvahiDaemon other;
    ASSERT_TRUE(other.Start(lab.GetNamespaceFd(2), "orlune-other-pc", none, otherBus.Address())) << other.Output();

    COrluneLogCapture log;
    COrluneDiscoveryManager manager;
    EXPECT_EQ(manager.GetAnnouncedHostName(), "") << "no browsing runs yet";
    auto sink = std::make_shared<CRecordingDiscoverySink>();
    if (!manager.StartService(orlune::eDiscoveryServiceBrowsing, sink)) {
        std::string errors;
        for (const auto& record : log.Records()) {
            errors += record.strSeverity + " " + record.strText + "\n";
        }
        FAIL() << "browsing did not start:\n" << errors;
    }
    // The name the teacher's computer is listed by elsewhere, which its own
    // browser leaves out.
    EXPECT_EQ(manager.GetAnnouncedHostName(), "orlune-teacher");
    ASSERT_TRUE(sink->WaitFor(1));
    EXPECT_EQ(sink->Events()[0], "Resolved:orlune-lab-pc@" + COrluneNetnsLab::GetAddressText(1));

    ASSERT_TRUE(student.Stop());
    ASSERT_TRUE(sink->WaitFor(2));
    EXPECT_EQ(sink->Events()[1], "Removed:orlune-lab-pc");
    EXPECT_TRUE(manager.StopService(orlune::eDiscoveryServiceBrowsing));
    EXPECT_EQ(sink->Events().size(), 2u) << "the computer without the package was found";
}

}  // namespace
