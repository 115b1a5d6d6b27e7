// The network browser fed by the real discovery chain: a DNS-SD backend the
// test drives, the discovery manager and its browsing service, and the
// discovery bridge that posts on the main thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <memory>

#include "browser/NetworkBrowserViewController.h"
#include "OrluneDiscoveryManager.h"
#include "OrluneFakeDnsSdBackend.h"
#include "OrluneQtTestLoop.h"
#include "hub/TeacherDiscoveryEventsImpl.h"
#include "hub/TeacherNotifications.h"
#include "mainwindow/FakeMainWindowNeighbours.h"
#include "mainwindow/TeacherMainWindowController.h"

using namespace orlune;

namespace {

namespace tn = teacher_notifications;

const std::string kAfp = "_afpovertcp._tcp";
const std::string kWorkstation = "_workstation._tcp";

class NetworkBrowserDiscoveryTest : public testing::Test {
protected:
    void SetUp() override {
        NetworkBrowserViewController::CDependencies deps;
        deps.spCenter = m_spCenter;
        deps.resolver = [](const std::string&) { return 0u; };
        m_spBrowser = NetworkBrowserViewController::Create(std::move(deps));
        std::shared_ptr<IOrluneDnsSdBackend> spBackend = m_spBackend;
        m_spManager = std::make_shared<COrluneDiscoveryManager>([spBackend] { return spBackend; });
        ASSERT_TRUE(m_spManager->StartService(eDiscoveryServiceBrowsing, m_spBridge));
    }
    void TearDown() override {
        m_spManager.reset();
        m_spBrowser.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // "name:counter" of every listed machine.
    std::vector<std::string> Listed() const {
        std::vector<std::string> listed;
        for (const QVariantMap& m : m_spBrowser->machines())
            listed.push_back(m.value(tn::kMachineHostName).toString().toStdString() + ":" +
                             std::to_string(m.value(tn::kMachineServiceCounter).toUInt()));
        return listed;
    }
    bool WaitListed(const std::vector<std::string>& expected) {
        return RunMainLoopUntil([&] { return Listed() == expected; }, std::chrono::seconds(30));
    }

    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<CTeacherDiscoveryEventsImpl> m_spBridge = std::make_shared<CTeacherDiscoveryEventsImpl>(m_spCenter);
    std::shared_ptr<COrluneFakeDnsSdBackend> m_spBackend = std::make_shared<COrluneFakeDnsSdBackend>();
    std::shared_ptr<COrluneDiscoveryManager> m_spManager;
    std::shared_ptr<NetworkBrowserViewController> m_spBrowser;
};

TEST_F(NetworkBrowserDiscoveryTest, AComputerOfferingBothServicesIsListedOnceUntilBothGo) {
    m_spBackend->Add(kAfp, "Lab-07");
    m_spBackend->Add(kWorkstation, "Lab-07 [00:11:22:33:44:55]");
    m_spBackend->Add(kAfp, "Lab-08");
    ASSERT_TRUE(m_spBackend->WaitFor([](const auto& counts) { return counts.nResolutionsStarted >= 3; }));
    m_spBackend->CompleteResolve(kAfp, "Lab-07", {COrluneFakeDnsSdBackend::IPv4(192, 168, 1, 7)});
    m_spBackend->CompleteResolve(kWorkstation, "Lab-07 [00:11:22:33:44:55]",
                                 {COrluneFakeDnsSdBackend::IPv4(192, 168, 1, 7)});
    m_spBackend->CompleteResolve(kAfp, "Lab-08", {COrluneFakeDnsSdBackend::IPv4(192, 168, 1, 8)});
    ASSERT_TRUE(WaitListed({"Lab-07:2", "Lab-08:1"}));
    EXPECT_EQ(m_spBrowser->machines().front().value(tn::kMachineIp).toULongLong(), 0x0701A8C0u);
    m_spBackend->Remove(kWorkstation, "Lab-07 [00:11:22:33:44:55]");
    ASSERT_TRUE(WaitListed({"Lab-07:1", "Lab-08:1"}));
    m_spBackend->Remove(kAfp, "Lab-07");
    ASSERT_TRUE(WaitListed({"Lab-08:1"}));
}

// The hub's discovery calls, on the test's discovery manager.
class DiscoveringHub : public test::FakeHub {
public:
    DiscoveringHub(test::CallLog& log, std::shared_ptr<COrluneDiscoveryManager> spManager,
                   std::shared_ptr<CTeacherDiscoveryEventsImpl> spBridge)
        : FakeHub(log), m_spManager(std::move(spManager)), m_spBridge(std::move(spBridge)) {}
    void startNetworkDiscovery() override { m_spManager->StartService(eDiscoveryServiceBrowsing, m_spBridge); }
    void stopNetworkDiscovery() override { m_spManager->StopService(eDiscoveryServiceBrowsing); }

private:
    std::shared_ptr<COrluneDiscoveryManager> m_spManager;
    std::shared_ptr<CTeacherDiscoveryEventsImpl> m_spBridge;
};

// A student removed while the sidebar shows: the main window searches
// afresh, and a computer that leaves after that is gone from the list, as
// it is without the new search.
TEST_F(NetworkBrowserDiscoveryTest, AComputerThatLeavesAfterTheSearchStartsAgainIsGone) {
    m_spManager->StopService(eDiscoveryServiceBrowsing);
    test::CallLog log;
    auto spHub = std::make_shared<DiscoveringHub>(log, m_spManager, m_spBridge);
    TeacherMainWindowController::CDependencies deps;
    deps.spCenter = m_spCenter;
    deps.spBrowser = m_spBrowser;
    auto upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
    upWindow->setClassroomActionsDelegate(spHub);
    upWindow->setClassroomManagerDelegate(spHub);
    upWindow->onAddStudentsMenu();
    ASSERT_TRUE(upWindow->isAddStudentsActive());

    const auto appear = [&] {
        ASSERT_TRUE(m_spBackend->WaitFor([](const auto& counts) { return counts.nActiveBrowses == 2; }));
        m_spBackend->Add(kWorkstation, "Lab-07 [00:11:22:33:44:55]");
        m_spBackend->CompleteResolve(kWorkstation, "Lab-07 [00:11:22:33:44:55]",
                                     {COrluneFakeDnsSdBackend::IPv4(192, 168, 1, 7)});
        ASSERT_TRUE(WaitListed({"Lab-07:1"}));
    };
    appear();
    // The grid lost a student: the search starts again and, as a new search
    // does, reports the computer once more.
    upWindow->numberOfStudentstChanged(true);
    EXPECT_TRUE(m_spBrowser->machines().isEmpty());
    appear();
    EXPECT_EQ(Listed(), std::vector<std::string>{"Lab-07:1"});
    m_spBackend->Remove(kWorkstation, "Lab-07 [00:11:22:33:44:55]");
    EXPECT_TRUE(WaitListed({}));
    upWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
