#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>

#include <memory>
#include <string>
#include <vector>

#include "system/LogindInhibitorList.h"
#include "hub/HubFakes.h"
#include "OrluneDBusMock.h"
#include "OrluneLogCapture.h"
#include "queue/OrluneNotificationCenter.h"
#include "OrluneQtTestLoop.h"
#include "RepositoryTransientManager.h"
#include "hub/StudentClassroomManager.h"
#include "system/StudentSleepWatcher.h"

using namespace orlune;

namespace {

// "what/mode" of every inhibitor the mock logind holds, read on a bus
// connection of the test's own.
std::vector<std::string> Inhibitors(const QString& strConnection) {
    QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), strConnection);
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "ListInhibitors");
    return InhibitorsInReply(bus.call(call)).value_or(std::vector<std::string>{"error"});
}

class StudentSleepTest : public testing::Test {
protected:
    void SetUp() override {
        if (!m_bus.Start("logind", "org.freedesktop.login1")) {
            GTEST_SKIP() << m_bus.Why();
        }
        m_strTestConnection = QStringLiteral("orlune-sleep-test-%1").arg(++s_nConnections);
    }
    void TearDown() override {
        m_pWatcher.reset();
        QDBusConnection::disconnectFromBus(m_strTestConnection);
    }

    void MakeWatcher() {
        m_pWatcher = std::make_unique<CStudentSleepWatcher>(
            [this] {
                ++m_nWillSleep;
                return m_bConnected;
            },
            m_spCenter, &m_sender);
        ASSERT_TRUE(m_pWatcher->Start());
    }

    bool EmitPrepareForSleep(bool bStart) {
        return m_bus.Call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                          "EmitSignal", "sssav", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", 1, "b",
                          bStart ? 1 : 0);
    }

    std::vector<std::string> Held() { return Inhibitors(m_strTestConnection); }

    static inline int s_nConnections = 0;
    orlune::test::COrluneDBusMock m_bus;
    QString m_strTestConnection;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    int m_sender = 0;
    bool m_bConnected = true;
    int m_nWillSleep = 0;
    std::unique_ptr<CStudentSleepWatcher> m_pWatcher;
};

const std::vector<std::string> kHeld = {"sleep/delay"};
const std::vector<std::string> kNone = {};

TEST_F(StudentSleepTest, HoldsADelayInhibitorOnceStarted) {
    MakeWatcher();
    EXPECT_TRUE(m_pWatcher->IsHoldingInhibitor());
    EXPECT_TRUE(RunMainLoopUntil([&] { return Held() == kHeld; }));
}

TEST_F(StudentSleepTest, ConnectedSleepWaitsForTheDisconnectThenWakingRetakes) {
    MakeWatcher();
    ASSERT_TRUE(EmitPrepareForSleep(true));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nWillSleep == 1; }));
    EXPECT_TRUE(m_pWatcher->IsHoldingInhibitor());
    // Another object's disconnect does not count.
    m_spCenter->post("ClassroomDisconnected", nullptr);
    EXPECT_TRUE(m_pWatcher->IsHoldingInhibitor());
    m_spCenter->post("ClassroomDisconnected", &m_sender);
    EXPECT_FALSE(m_pWatcher->IsHoldingInhibitor());
    EXPECT_TRUE(RunMainLoopUntil([&] { return Held() == kNone; }));

    ASSERT_TRUE(EmitPrepareForSleep(false));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pWatcher->IsHoldingInhibitor(); }));
    EXPECT_TRUE(RunMainLoopUntil([&] { return Held() == kHeld; }));
    EXPECT_EQ(m_nWillSleep, 1);
}

TEST_F(StudentSleepTest, ConnectedSleepWithoutADisconnectLetsGoAfterTheTimeOut) {
    MakeWatcher();
    ASSERT_TRUE(EmitPrepareForSleep(true));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nWillSleep == 1; }));
    // The watchdog is well above the watcher's own bound.
    EXPECT_TRUE(RunMainLoopUntil([&] { return !m_pWatcher->IsHoldingInhibitor(); }, std::chrono::seconds(20)));
}

TEST_F(StudentSleepTest, SleepWhileNotConnectedLetsGoAtOnce) {
    m_bConnected = false;
    MakeWatcher();
    ASSERT_TRUE(EmitPrepareForSleep(true));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nWillSleep == 1; }));
    EXPECT_FALSE(m_pWatcher->IsHoldingInhibitor());
    EXPECT_TRUE(RunMainLoopUntil([&] { return Held() == kNone; }));
}

TEST(StudentSleepNoBus, WithoutASystemBusStartWarns) {
    const QByteArray previous = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orlune-no-bus");
    COrluneLogCapture capture;
    {
        CStudentSleepWatcher watcher([] { return true; }, nullptr, nullptr);
        EXPECT_FALSE(watcher.Start());
        EXPECT_FALSE(watcher.IsHoldingInhibitor());
    }
    EXPECT_EQ(capture.Count("WARNING", "CStudentSleepWatcher: no system bus; the classroom is not left before sleep"),
              1u);
    if (previous.isEmpty()) {
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    } else {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", previous);
    }
}

}  // namespace

namespace {

// The hub with sleep handling on, a scripted core and a connected classroom.
TEST_F(StudentSleepTest, TheHubLeavesTheClassroomAndLetsGoOnceDisconnected) {
    auto spJournal = std::make_shared<CJournal>();
    auto spCore = std::make_shared<CScriptedStudentManager>(spJournal);
    std::shared_ptr<IOrluneClassroomManager> spRepository = std::make_shared<CRepositoryTransientManager>();
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    ASSERT_TRUE(spRepository->CreateClassroom(spClassroom));
    ASSERT_TRUE(spRepository->AddClassroom(spClassroom));
    spClassroom->SetConnected(true);

    CStudentHubSetup setup;
    setup.createStudentManager = [&](auto&, auto&, auto, std::shared_ptr<IOrluneClassroomManager>& spOut) {
        spOut = spRepository;
        return std::shared_ptr<IStudentManager>(spCore);
    };
    setup.spControls = std::make_shared<CRecordingControls>(spJournal);
    setup.spCenter = m_spCenter;
    setup.spPreferences = std::make_shared<CStudentPreferences>("/nonexistent/orlune-prefs.plist");
    setup.bHandleSleep = true;
    auto spHub = CStudentClassroomManager::Create(std::move(setup));
    ASSERT_NE(spHub->GetSleepWatcher(), nullptr);
    EXPECT_TRUE(spHub->GetSleepWatcher()->IsHoldingInhibitor());
    spJournal->Take();

    ASSERT_TRUE(EmitPrepareForSleep(true));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !spJournal->Peek().empty(); }));
    EXPECT_EQ(spJournal->Take(), (std::vector<std::string>{"core.Leave"}));
    EXPECT_TRUE(spHub->GetSleepWatcher()->IsHoldingInhibitor());

    spClassroom->SetConnected(false);
    spHub->connectionStateChanged(eDisconnected);
    EXPECT_FALSE(spHub->GetSleepWatcher()->IsHoldingInhibitor());
    EXPECT_TRUE(RunMainLoopUntil([&] { return Held() == kNone; }));
    spHub->uninit();
}

}  // namespace
