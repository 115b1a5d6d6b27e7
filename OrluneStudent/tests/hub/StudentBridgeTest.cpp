#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IRemoteControlKbdData.h"
#include "IRemoteControlMiceData.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneImage.h"
#include "OrluneLogCapture.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"
#include "hub/RecordingHub.h"
#include "hub/StudentClassroomEvents.h"
#include "ipc/XPCManager.h"

using namespace orlune;

namespace {

class CKeyData : public IRemoteControlKbdData {
public:
    std::uint32_t GetScanCode() const override { return 30; }
    bool GetState() const override { return true; }
    void GetSpecialKeys(bool& bControl, bool& bAlt, bool& bShift) const override { bControl = bAlt = bShift = false; }
    bool ProcessScanCode() override { return true; }
};

class CMouseData : public IRemoteControlMiceData {
public:
    void GetMouseButtonState(bool& bLeft, bool& bRight, bool& bMiddle, bool& bDoubleClick) const override {
        bLeft = true;
        bRight = bMiddle = bDoubleClick = false;
    }
    std::int16_t GetMouseXPos() const override { return 10; }
    std::int16_t GetMouseYPos() const override { return 20; }
};

// Runs the main loop until every call queued so far has run.
void DrainMainQueue() {
    std::atomic<bool> bMarker{false};
    ASSERT_TRUE(COrluneMainQueue::Post([&] { bMarker = true; }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker.load(); }));
}

enum class eHop { Queued, Waited, Direct, None };

struct HopCase {
    const char* pszEvent;
    std::function<void(CStudentClassroomEvents&)> raise;
    const char* pszHubCall;
    eHop hop;
};

class StudentBridgeTest : public testing::Test {
protected:
    std::shared_ptr<CRecordingHub> m_spHub = std::make_shared<CRecordingHub>();
    std::shared_ptr<CStudentClassroomEvents> m_spBridge = std::make_shared<CStudentClassroomEvents>(m_spHub);
};

TEST_F(StudentBridgeTest, EachEventTakesItsHopToTheHub) {
    const std::vector<HopCase> cases = {
        {"OnStateChanged", [](auto& b) { b.OnStateChanged(eConnected); }, "connectionStateChanged:0", eHop::Queued},
        {"OnClassroomAvailable", [](auto& b) { b.OnClassroomAvailable(nullptr); }, "addClassroom", eHop::Queued},
        {"OnClassroomUnavailable", [](auto& b) { b.OnClassroomUnavailable(nullptr); }, "removeClassroom", eHop::Queued},
        {"OnStudentDismissed", [](auto& b) { b.OnStudentDismissed(eDismissTemporary); }, "studentDismissedForReason:4",
         eHop::Queued},
        {"OnAttentionStart", [](auto& b) { b.OnAttentionStart(nullptr); }, "blankScreenStarted", eHop::Queued},
        {"OnAttentionStop", [](auto& b) { b.OnAttentionStop(); }, "blankScreenStoped", eHop::Queued},
        {"OnLockWebStart", [](auto& b) { b.OnLockWebStart(); }, "startBlockBrowser", eHop::Queued},
        {"OnLockWebStop", [](auto& b) { b.OnLockWebStop(); }, "stopBlockBrowser", eHop::Queued},
        {"OnDemoStart", [](auto& b) { b.OnDemoStart(std::make_shared<CFakeDemoData>(IDemoData::eWindow)); },
         "demoStarted:1", eHop::Waited},
        {"OnDemoStop", [](auto& b) { b.OnDemoStop(); }, "demoStopped", eHop::Waited},
        {"OnDemoChanged", [](auto& b) { b.OnDemoChanged(std::make_shared<CFakeDemoData>(IDemoData::eFullScreen)); },
         "demoChanged:0", eHop::Waited},
        {"OnDemoUpdateFrame",
         [](auto& b) { b.OnDemoUpdateFrame(std::make_unique<OrluneImage>(4, 4, 32, orlune::eImageRaw, true)); },
         "updateDemoFrame", eHop::Waited},
        {"OnDemoSetCursorPosition", [](auto& b) { b.OnDemoSetCursorPosition(-5, 7); }, "setDemoCursor:-5,7",
         eHop::Waited},
        {"OnKeyEvent", [](auto& b) { b.OnKeyEvent(std::make_shared<CKeyData>()); }, "keyEvent", eHop::Waited},
        {"OnMouseEvent", [](auto& b) { b.OnMouseEvent(std::make_shared<CMouseData>()); }, "mouseEvent", eHop::Direct},
        {"OnRemoteControlStart", [](auto& b) { b.OnRemoteControlStart(); }, "startSendScreenRemoteControl",
         eHop::Queued},
        {"OnRemoteControlStop", [](auto& b) { b.OnRemoteControlStop(); }, "stopSendScreenRemoteControl", eHop::Queued},
        {"OnShowcaseStart", [](auto& b) { b.OnShowcaseStart(); }, "startSendScreenShowcase", eHop::Queued},
        {"OnShowcaseStop", [](auto& b) { b.OnShowcaseStop(); }, "stopSendScreenShowcase", eHop::Queued},
        {"OnLiveViewStart", [](auto& b) { b.OnLiveViewStart(); }, "startLiveView", eHop::Queued},
        {"OnLiveViewStop", [](auto& b) { b.OnLiveViewStop(); }, "stopLiveView", eHop::Queued},
        {"OnDataReceived", [](auto& b) { b.OnDataReceived(nullptr); }, "", eHop::None},
    };
    for (const HopCase& c : cases) {
        SCOPED_TRACE(c.pszEvent);
        auto spHub = std::make_shared<CRecordingHub>();
        auto spBridge = std::make_shared<CStudentClassroomEvents>(spHub);
        std::atomic<bool> bReturned{false};
        std::size_t nAtReturn = 0;
        std::thread core([&] {
            c.raise(*spBridge);
            nAtReturn = spHub->Count();
            bReturned = true;
        });
        if (c.hop == eHop::Waited) {
            // The core thread stands still until the main thread has run the hub.
            ASSERT_TRUE(RunMainLoopUntil([&] { return bReturned.load(); }));
            core.join();
            EXPECT_EQ(nAtReturn, 1u);
        } else {
            // Returns without the main loop running.
            core.join();
            EXPECT_EQ(nAtReturn, c.hop == eHop::Direct ? 1u : 0u);
        }
        DrainMainQueue();
        const auto calls = spHub->Calls();
        if (c.hop == eHop::None) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].strName, c.pszHubCall);
        EXPECT_EQ(calls[0].bOnMainThread, c.hop != eHop::Direct);
    }
}

TEST_F(StudentBridgeTest, QueuedEventsKeepTheOrderTheCoreRaisedThem) {
    std::thread core([&] {
        m_spBridge->OnStateChanged(eConnected);
        m_spBridge->OnStudentDismissed(eDismissPermanent);
        m_spBridge->OnStateChanged(eDisconnected);
    });
    core.join();
    DrainMainQueue();
    EXPECT_EQ(m_spHub->Names(), (std::vector<std::string>{"connectionStateOvertaken:0", "studentDismissedForReason:1",
                                                          "connectionStateChanged:2"}));
}

TEST_F(StudentBridgeTest, AStateReportTellsTheHubWhenALaterConnectionReportOvertookIt) {
    struct OvertakeCase {
        const char* pszCase;
        std::function<void(CStudentClassroomEvents&)> raise;
        std::vector<std::string> calls;
    };
    const std::vector<OvertakeCase> cases = {
        {"a dismissal",
         [](auto& b) {
             b.OnStateChanged(eConnected);
             b.OnStudentDismissed(eDismissTemporary);
         },
         {"connectionStateOvertaken:0", "studentDismissedForReason:4"}},
        {"a later state",
         [](auto& b) {
             b.OnStateChanged(eConnecting);
             b.OnStateChanged(eConnected);
         },
         {"connectionStateOvertaken:1", "connectionStateChanged:0"}},
        {"another event only",
         [](auto& b) {
             b.OnStateChanged(eConnected);
             b.OnLockWebStart();
         },
         {"connectionStateChanged:0", "startBlockBrowser"}},
    };
    for (const OvertakeCase& c : cases) {
        SCOPED_TRACE(c.pszCase);
        auto spHub = std::make_shared<CRecordingHub>();
        auto spBridge = std::make_shared<CStudentClassroomEvents>(spHub);
        std::thread core([&] { c.raise(*spBridge); });
        core.join();
        DrainMainQueue();
        EXPECT_EQ(spHub->Names(), c.calls);
    }
    // A report the main thread runs before the next one is raised is current.
    std::thread first([&] { m_spBridge->OnStateChanged(eConnecting); });
    first.join();
    DrainMainQueue();
    std::thread second([&] { m_spBridge->OnStateChanged(eConnected); });
    second.join();
    DrainMainQueue();
    EXPECT_EQ(m_spHub->Names(), (std::vector<std::string>{"connectionStateChanged:1", "connectionStateChanged:0"}));
}

TEST_F(StudentBridgeTest, AWaitedEventOnTheMainThreadIsRefused) {
    COrluneLogCapture capture;
    m_spBridge->OnDemoStop();
    DrainMainQueue();
    EXPECT_TRUE(m_spHub->Calls().empty());
    EXPECT_EQ(capture.Count("ERROR", "CStudentClassroomEvents::OnDemoStop - refused on the main thread"), 1u);
}

TEST_F(StudentBridgeTest, ClosingReleasesAThreadWaitingInAHopAndDropsLaterEvents) {
    std::atomic<bool> bStarted{false};
    std::atomic<bool> bReturned{false};
    COrluneTestRecorder gate;
    bool bGo = false;
    std::thread core([&] {
        m_spBridge->OnDemoStart(std::make_shared<CFakeDemoData>(IDemoData::eFullScreen));
        bStarted = true;
        ASSERT_TRUE(gate.WaitFor([&] { return bGo; }, std::chrono::seconds(10)));
        // Waits for a main thread that is busy closing the bridge.
        m_spBridge->OnDemoStop();
        bReturned = true;
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return bStarted.load(); }));
    // From here the main loop does not run: as when the main thread is inside
    // the core's Stop, joining this thread.
    gate.Record([&] { bGo = true; });
    m_spBridge->Close();
    core.join();
    EXPECT_TRUE(bReturned);

    std::thread later([&] {
        m_spBridge->OnStateChanged(eDisconnected);
        m_spBridge->OnMouseEvent(std::make_shared<CMouseData>());
        m_spBridge->OnDemoSetCursorPosition(1, 1);
    });
    later.join();
    DrainMainQueue();
    EXPECT_EQ(m_spHub->Names(), (std::vector<std::string>{"demoStarted:0"}));
}

TEST_F(StudentBridgeTest, MouseEventsOnACoreThreadBesideQueuedEvents) {
    constexpr int kEach = 200;
    std::thread mice([&] {
        for (int i = 0; i < kEach; ++i) {
            m_spBridge->OnMouseEvent(std::make_shared<CMouseData>());
        }
    });
    std::thread states([&] {
        for (int i = 0; i < kEach; ++i) {
            m_spBridge->OnStateChanged(eConnecting);
            m_spBridge->OnDemoSetCursorPosition(static_cast<std::int16_t>(i), 0);
        }
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spHub->Count() >= 3u * kEach; }));
    mice.join();
    states.join();
    int nMice = 0;
    for (const auto& call : m_spHub->Calls()) {
        if (call.strName == "mouseEvent") {
            ++nMice;
            EXPECT_FALSE(call.bOnMainThread);
        } else {
            EXPECT_TRUE(call.bOnMainThread);
        }
    }
    EXPECT_EQ(nMice, kEach);
}

// A daemon listener in this process, in a folder of the test's own.
class StudentBridgeDaemonTest : public StudentBridgeTest {
protected:
    void SetUp() override {
        m_folder = orlune::test::MakeTempFolder("orlune-shub-ipc-");
        ASSERT_FALSE(m_folder.empty());
        COrluneIPCSettings::SetRunDirectory(m_folder.string());
        COrluneIPCSettings::SetServerUid(::getuid());
        ASSERT_TRUE(XPCManager::ListenForService(
            CStudentClassroomEvents::kDaemonService,
            [this](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& spReply,
                   const COrluneIPCPeer&) {
                if (!request.Has("marker")) {
                    m_vecRequests.push_back(request);
                }
                COrluneIPCMessage reply;
                reply.Set("response", "1");
                spReply->Send(reply);
            },
            [](const COrluneIPCPeer&) {}));
    }
    void TearDown() override {
        XPCManager::CancelService(CStudentClassroomEvents::kDaemonService);
        COrluneIPCSettings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // Sends one more message on the same serial queue and waits for its reply
    // on the main thread: every reply handled before it has run by then.
    void FlushIpc() {
        std::atomic<bool> bReplied{false};
        ASSERT_TRUE(XPCManager::SendMessage("1", "marker", CStudentClassroomEvents::kDaemonService, false,
                                            [&](const COrluneIPCMessage&) { bReplied = true; }));
        ASSERT_TRUE(RunMainLoopUntil([&] { return bReplied.load(); }));
    }

    std::filesystem::path m_folder;
    std::vector<COrluneIPCMessage> m_vecRequests;
};

TEST_F(StudentBridgeDaemonTest, PowerCommandsGoToTheDaemonNotTheHub) {
    struct Case {
        ControlCommand eCommand;
        const char* pszValue;
    };
    for (const Case& c : {Case{eControlRestart, "1"}, Case{eControlShutDown, "0"}, Case{eControlLogOff, "2"}}) {
        m_vecRequests.clear();
        std::thread core([&] { m_spBridge->OnControl(c.eCommand); });
        core.join();
        ASSERT_TRUE(RunMainLoopUntil([&] { return !m_vecRequests.empty(); }));
        COrluneIPCMessage expected;
        expected.Set("control", c.pszValue);
        EXPECT_EQ(m_vecRequests[0], expected);
        FlushIpc();
    }
    DrainMainQueue();
    EXPECT_TRUE(m_spHub->Calls().empty());
}

TEST_F(StudentBridgeDaemonTest, ABridgeWithoutAHubDropsEventsButStillSendsPowerCommands) {
    COrluneLogCapture capture;
    auto spBridge = std::make_shared<CStudentClassroomEvents>(nullptr);
    std::thread core([&] {
        spBridge->OnStateChanged(eConnected);
        spBridge->OnDemoStart(std::make_shared<CFakeDemoData>(IDemoData::eWindow));
        spBridge->OnDemoUpdateFrame(std::make_unique<OrluneImage>(2, 2, 32, orlune::eImageRaw, true));
        spBridge->OnMouseEvent(std::make_shared<CMouseData>());
        spBridge->OnControl(eControlRestart);
    });
    core.join();
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_vecRequests.empty(); }));
    EXPECT_EQ(m_vecRequests[0].Get("control"), std::optional<std::string>("1"));
    FlushIpc();
    EXPECT_EQ(capture.Count("ERROR", "nil pClassroomManager in CStudentClassroomEvents ctor!"), 1u);
}

}  // namespace
