#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hub/HubFakes.h"
#include "IBlankScreenData.h"
#include "IOrluneEntityInfo.h"
#include "IRemoteControlKbdData.h"
#include "IRemoteControlMiceData.h"
#include "OrluneDemoData.h"
#include "OrluneLogCapture.h"
#include "queue/OrluneMainQueue.h"
#include "queue/OrluneNotificationCenter.h"
#include "OrluneQtTestLoop.h"
#include "RepositoryTransientManager.h"
#include "hub/StudentClassroomEvents.h"
#include "QSMBlockInput.h"
#include "hub/StudentClassroomManager.h"

using namespace orlune;

namespace {

class CDemoData : public IDemoData {
public:
    explicit CDemoData(eDisplayOption eOption) : m_eOption(eOption) {}
    eDisplayOption GetDisplayOption() const override { return m_eOption; }

private:
    eDisplayOption m_eOption;
};

class CBlankScreenData : public IBlankScreenData {
public:
    bool IsTextMode() const override { return bTextMode; }
    orlune::q_string GetText() const override { return u"Eyes on me"; }
    orlune::q_string GetImagePath() const override { return u"/tmp/picture.png"; }
    bool UseDefaultImage() const override { return bDefaultImage; }
    orlune::q_string GetFontName() const override { return u"DejaVu Sans"; }
    std::uint32_t GetFontColor() const override { return 0x000000FF; }
    std::uint32_t GetBkgColor() const override { return 0x00FFFFFF; }
    bool IsBold() const override { return true; }
    bool IsItalic() const override { return false; }
    bool IsUnderline() const override { return true; }
    std::uint8_t GetAlignment() const override { return 2; }
    std::int32_t GetFontSize() const override { return 48; }

    bool bTextMode = true;
    bool bDefaultImage = true;
};

class CKeyData : public IRemoteControlKbdData {
public:
    std::uint32_t GetScanCode() const override { return 30; }
    bool GetState() const override { return true; }
    void GetSpecialKeys(bool& bControl, bool& bAlt, bool& bShift) const override {
        bControl = true;
        bAlt = false;
        bShift = true;
    }
    bool ProcessScanCode() override { return true; }
};

class CMouseData : public IRemoteControlMiceData {
public:
    void GetMouseButtonState(bool& bLeft, bool& bRight, bool& bMiddle, bool& bDoubleClick) const override {
        bLeft = true;
        bRight = bMiddle = false;
        bDoubleClick = true;
    }
    std::int16_t GetMouseXPos() const override { return -4; }
    std::int16_t GetMouseYPos() const override { return 300; }
};

// What stopAllRunningFeatures does when neither attention nor web blocking
// was ever started.
const std::vector<std::string> kStopAll = {"input.stop", "demo.stop",    "input.stop",
                                           "input.stop", "capture.stop", "liveview.stop"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class StudentHubTest : public testing::Test {
public:
    void SetUp() override {
        m_folder = orlune::test::MakeTempFolder("orlune-shub-");
        ASSERT_FALSE(m_folder.empty());
        m_spCore = std::make_shared<CScriptedStudentManager>(m_spJournal);
        m_spControls = std::make_shared<CRecordingControls>(m_spJournal);
        m_spRepository = std::make_shared<CRepositoryTransientManager>();
    }
    void TearDown() override {
        m_vecObservers.clear();
        if (m_spHub) {
            m_spHub->uninit();
        }
        m_spHub.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    void MakeHub(bool bWithCore = true, bool bRemoteInput = false) {
        CStudentHubSetup setup;
        if (bWithCore) {
            setup.createStudentManager = [this](const std::shared_ptr<IStudentDataRequest>& spData,
                                                const std::shared_ptr<IStudentClassroomEvents>& spEvents,
                                                orlune::ClassroomManagerType eType,
                                                std::shared_ptr<IOrluneClassroomManager>& spRepository) {
                m_spData = spData;
                m_spEvents = spEvents;
                m_eType = eType;
                spRepository = m_spRepository;
                return std::shared_ptr<IStudentManager>(m_spCore);
            };
        } else {
            setup.createStudentManager = [](auto&, auto&, auto,
                                            std::shared_ptr<IOrluneClassroomManager>& spRepository) {
                spRepository.reset();
                return std::shared_ptr<IStudentManager>();
            };
        }
        setup.spControls = m_spControls;
        setup.spCenter = m_spCenter;
        setup.spPreferences = std::make_shared<CStudentPreferences>((m_folder / "prefs.plist").string());
        setup.buildInfo = CStudentBuildInfo{"2.1", "345", "Orlune", "UA-12345678-9"};
        setup.showAlert = [this](const QString& strText) { m_spJournal->Add("alert " + strText.toStdString()); };
        setup.bRemoteInputEnabled = bRemoteInput;
        m_spHub = CStudentClassroomManager::Create(std::move(setup));
        for (const char* pszName :
             {CStudentClassroomManager::kAddClassroom, CStudentClassroomManager::kRemoveClassroom,
              CStudentClassroomManager::kClassroomConnecting, CStudentClassroomManager::kClassroomConnected,
              CStudentClassroomManager::kClassroomDisconnecting, CStudentClassroomManager::kClassroomDisconnected,
              CStudentClassroomManager::kClassroomBarred, CStudentClassroomManager::kStudentLeaveRequest}) {
            m_vecObservers.push_back(m_spCenter->addObserver(pszName, nullptr, [this](const COrluneNotification& note) {
                std::string strEntry = "post " + note.strName.toStdString();
                if (note.pSender != m_spHub.get()) {
                    strEntry += " (not from the hub)";
                }
                for (auto it = note.mapInfo.begin(); it != note.mapInfo.end(); ++it) {
                    strEntry += " " + it.key().toStdString() + "=" + Name(it.value().toString().toStdString());
                }
                m_spJournal->Add(strEntry);
            }));
        }
        m_spJournal->Take();
    }

    // A classroom of the repository, by its short name; ids read as the name.
    void AddClassroom(const std::string& strName, bool bConnected, bool bOpenEnrollment = false) {
        std::shared_ptr<IOrluneEntityClassroom> spClassroom;
        ASSERT_TRUE(m_spRepository->CreateClassroom(spClassroom));
        spClassroom->SetName(u"Room " + std::u16string(strName.begin(), strName.end()));
        spClassroom->SetOpenEnrollment(bOpenEnrollment);
        std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom)
            ->SetMachineName(u"Teacher " + std::u16string(strName.begin(), strName.end()));
        ASSERT_TRUE(m_spRepository->AddClassroom(spClassroom));
        spClassroom->SetConnected(bConnected);
        m_classrooms[strName] = spClassroom;
        m_names[spClassroom->GetId()] = strName;
    }

    std::string Name(const std::string& strText) const {
        const auto it = m_names.find(strText);
        return it == m_names.end() ? strText : it->second;
    }

    void RequestJoin(const std::string& strName) {
        m_spCenter->post(
            CStudentClassroomManager::kStudentJoinRequest, nullptr,
            {{CStudentClassroomManager::kClassroomId, QString::fromStdString(m_classrooms.at(strName)->GetId())}});
    }

    // The journal since the last call, with classroom ids as their names.
    std::vector<std::string> Journal() {
        auto entries = m_spJournal->Take();
        for (auto& entry : entries) {
            for (const auto& [strId, strName] : m_names) {
                for (auto nAt = entry.find(strId); nAt != std::string::npos; nAt = entry.find(strId)) {
                    entry.replace(nAt, strId.size(), strName);
                }
            }
        }
        return entries;
    }

    std::filesystem::path m_folder;
    std::shared_ptr<CJournal> m_spJournal = std::make_shared<CJournal>();
    std::shared_ptr<CScriptedStudentManager> m_spCore;
    std::shared_ptr<CRecordingControls> m_spControls;
    std::shared_ptr<IOrluneClassroomManager> m_spRepository;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<CStudentClassroomManager> m_spHub;
    std::shared_ptr<IStudentDataRequest> m_spData;
    std::shared_ptr<IStudentClassroomEvents> m_spEvents;
    orlune::ClassroomManagerType m_eType = eClassroomManagerPersisted;
    std::map<std::string, std::shared_ptr<IOrluneEntityClassroom>> m_classrooms;
    std::map<std::string, std::string> m_names;
    std::vector<std::unique_ptr<COrluneObserverToken>> m_vecObservers;
};

TEST_F(StudentHubTest, StartingMakesTheCoreRecordsTheLaunchAndStartsIt) {
    COrluneLogCapture capture;
    MakeHub();
    EXPECT_TRUE(m_spHub->HasStudentManager());
    EXPECT_EQ(m_eType, eClassroomManagerTransient);
    ASSERT_TRUE(m_spData);
    EXPECT_EQ(m_spData.get(), m_spHub->GetStudentData().get());
    EXPECT_EQ(m_spEvents.get(), m_spHub->GetClassroomEvents().get());
    EXPECT_EQ(capture.Count("APPLICATION", "Version 2.1.345"), 1u);
    m_spHub->uninit();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"core.Stop"}));
}

TEST_F(StudentHubTest, LaunchHitComesBeforeStart) {
    auto spJournal = m_spJournal;
    CStudentHubSetup setup;
    setup.createStudentManager = [this](auto&, auto&, auto, std::shared_ptr<IOrluneClassroomManager>& spRepository) {
        spRepository = m_spRepository;
        return std::shared_ptr<IStudentManager>(m_spCore);
    };
    setup.spControls = m_spControls;
    setup.spCenter = m_spCenter;
    setup.spPreferences = std::make_shared<CStudentPreferences>((m_folder / "prefs.plist").string());
    m_spHub = CStudentClassroomManager::Create(std::move(setup));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"core.Hit mainWindow/startStudentApplication//0", "core.Start"}));
}

TEST_F(StudentHubTest, WithoutACoreTheHubRunsAndOnlyLogs) {
    COrluneLogCapture capture;
    MakeHub(false);
    EXPECT_FALSE(m_spHub->HasStudentManager());
    AddClassroom("A", false);
    RequestJoin("A");
    m_spCenter->post(CStudentClassroomManager::kStudentLeaveRequest, nullptr);
    m_spHub->connectionStateChanged(eConnected);
    m_spHub->connectionStateChanged(eDisconnected);
    m_spHub->recordHitEvent("a", "b", "c", 1);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"post StudentLeaveRequest (not from the hub)"}));
    EXPECT_EQ(capture.Count("WARNING", "StudentClassroomManager: failed to startStudentManager"), 1u);
    EXPECT_EQ(capture.Count("ERROR", "StudentClassroomManager::recordHitEvent - null iBaseAnalytics"), 1u);
}

TEST_F(StudentHubTest, CoreStatesBecomeNotifications) {
    MakeHub();
    AddClassroom("A", true, true);
    m_spHub->connectionStateChanged(eConnecting);
    m_spHub->connectionStateChanged(eConnected);
    m_spHub->connectionStateChanged(eDisconnecting);
    m_spHub->connectionStateChanged(static_cast<ConnectionState>(7));
    const std::string strInfo =
        " ClassroomId=A ClassroomName=Room A ClassroomOpenEnrollment=true TeacherName=Teacher A";
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"post ClassroomConnecting" + strInfo, "post ClassroomConnected" + strInfo,
                                        "post ClassroomDisconnecting"}));
}

TEST_F(StudentHubTest, ConnectedWithoutAConnectedClassroomPostsNothing) {
    COrluneLogCapture capture;
    MakeHub();
    AddClassroom("A", false);
    m_spHub->connectionStateChanged(eConnected);
    m_spHub->connectionStateChanged(eConnecting);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(
        capture.Count("ERROR", "StudentClassroom manager::classroomJoined - can't get connected classroom object."),
        1u);
    EXPECT_EQ(capture.Count("ERROR",
                            "StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::eConnected null "
                            "classroom information dictionary"),
              1u);
    EXPECT_EQ(capture.Count("ERROR",
                            "StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::eConnecting null "
                            "classroom information dictionary"),
              1u);
}

TEST_F(StudentHubTest, AJoinCompletedAfterTheTeacherRefusedItIsNotAnError) {
    COrluneLogCapture capture;
    MakeHub();
    AddClassroom("A", true, true);
    m_spHub->connectionStateChanged(eConnecting);
    // The refusal undoes the join before the core reports it connected.
    m_spHub->studentDismissedForReason(eDismissTemporary);
    m_classrooms["A"]->SetConnected(false);
    m_spHub->connectionStateChanged(eConnected);
    const auto journal = Journal();
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& strLine) { return strLine.starts_with("post ClassroomConnected"); }),
              0);
    EXPECT_EQ(capture.CountContaining("ERROR", ""), 0u);
    EXPECT_EQ(capture.Count("INFO",
                            "StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::eConnected after "
                            "the teacher ended the join; nothing to show"),
              1u);

    // The next join is a join of its own: a classroom missing then is a fault.
    COrluneLogCapture nextJoin;
    AddClassroom("B", true, true);
    m_spHub->connectionStateChanged(eConnecting);
    m_classrooms["B"]->SetConnected(false);
    m_spHub->connectionStateChanged(eConnected);
    EXPECT_EQ(
        nextJoin.Count("ERROR", "StudentClassroom manager::classroomJoined - can't get connected classroom object."),
        1u);
}

TEST_F(StudentHubTest, AJoinUndoneWhileItsReportWaitedIsNotAnError) {
    COrluneLogCapture capture;
    MakeHub();
    AddClassroom("A", true, true);
    // Overtaken reports whose classroom is still joined are shown as usual.
    m_spHub->connectionStateOvertaken(eConnecting);
    m_spHub->connectionStateOvertaken(eDisconnecting);
    // The teacher dismissed the student after the join completed, before
    // the main thread saw it complete.
    m_classrooms["A"]->SetConnected(false);
    m_spHub->connectionStateOvertaken(eConnected);
    m_spHub->connectionStateOvertaken(eConnecting);
    const std::string strInfo =
        " ClassroomId=A ClassroomName=Room A ClassroomOpenEnrollment=true TeacherName=Teacher A";
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"post ClassroomConnecting" + strInfo, "post ClassroomDisconnecting"}));
    EXPECT_EQ(capture.CountContaining("ERROR", ""), 0u);
    EXPECT_EQ(capture.Count("INFO",
                            "StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::eConnected "
                            "overtaken by a later change; nothing to show"),
              1u);
    EXPECT_EQ(capture.Count("INFO",
                            "StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::eConnecting "
                            "overtaken by a later change; nothing to show"),
              1u);
}

TEST_F(StudentHubTest, AnnouncedClassroomsBecomeNotifications) {
    COrluneLogCapture capture;
    MakeHub();
    AddClassroom("B", false, true);
    m_spHub->addClassroom(m_classrooms["B"]);
    m_spHub->removeClassroom(m_classrooms["B"]);
    m_spHub->addClassroom(nullptr);
    m_spHub->removeClassroom(nullptr);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"post AddClassroom ClassroomId=B ClassroomName=Room B TeacherName=Teacher B",
                                        "post RemoveClassroom ClassroomId=B ClassroomOpenEnrollment=true"}));
    EXPECT_EQ(capture.Count("ERROR", "CStudentClassroomManager::addClassroom - invalid input object."), 1u);
}

// The Part's edge cases: each row drives the hub and lists everything that
// followed, in order.
TEST_F(StudentHubTest, EdgeCases) {
    struct Case {
        const char* pszName;
        std::function<void(StudentHubTest&)> act;
        std::vector<std::string> expected;
        bool bInputLockedAfter;
    };
    const std::vector<Case> cases = {
        {"join B while in A, then Disconnected joins B",
         [](StudentHubTest& t) {
             t.RequestJoin("B");
             t.m_classrooms["A"]->SetConnected(false);
             t.m_spHub->connectionStateChanged(eDisconnected);
         },
         Join({kStopAll, {"core.Leave"}, kStopAll, {"post ClassroomDisconnected", "core.Join B"}}), false},
        {"join the classroom already connected", [](StudentHubTest& t) { t.RequestJoin("A"); }, {}, false},
        {"join B then C while A still connected: C is joined",
         [](StudentHubTest& t) {
             t.RequestJoin("B");
             t.RequestJoin("C");
             EXPECT_EQ(t.Name(t.m_spHub->GetPendingClassroomId()), "C");
             t.m_classrooms["A"]->SetConnected(false);
             t.m_spHub->connectionStateChanged(eDisconnected);
             EXPECT_EQ(t.m_spHub->GetPendingClassroomId(), "");
         },
         Join({kStopAll,
               {"core.Leave"},
               kStopAll,
               {"core.Leave"},
               kStopAll,
               {"post ClassroomDisconnected", "core.Join C"}}),
         false},
        {"dismissed with a bar: the bar first, the alert after the disconnect",
         [](StudentHubTest& t) { t.m_spHub->studentDismissedForReason(eDismissTemporary); },
         Join({{"post ClassroomBarred BarSeconds=180"},
               kStopAll,
               {"post ClassroomDisconnected", "alert Your teacher has sent you out of the classroom for a while."}}),
         false},
        {"dismissed for good: no alert",
         [](StudentHubTest& t) { t.m_spHub->studentDismissedForReason(eDismissPermanent); },
         Join({kStopAll, {"post ClassroomDisconnected"}}), false},
        {"dismissed with reason 0: no alert",
         [](StudentHubTest& t) { t.m_spHub->studentDismissedForReason(eDismissGeneric); },
         Join({kStopAll, {"post ClassroomDisconnected"}}), false},
        {"Disconnected before any attention or web lock",
         [](StudentHubTest& t) { t.m_spHub->connectionStateChanged(eDisconnected); },
         Join({kStopAll, {"post ClassroomDisconnected"}}), false},
        {"web lock and live view, then Disconnected",
         [](StudentHubTest& t) {
             t.m_spHub->startBlockBrowser();
             t.m_spHub->startLiveView();
             t.m_spHub->connectionStateChanged(eDisconnected);
         },
         {"web.start", "liveview.start", "web.stop", "input.stop", "demo.stop", "input.stop", "input.stop",
          "capture.stop", "liveview.stop", "post ClassroomDisconnected"},
         false},
        {"full-screen demo locks, windowed unlocks, stop unlocks",
         [](StudentHubTest& t) {
             t.m_spHub->demoStarted(std::make_shared<CDemoData>(IDemoData::eFullScreen));
             EXPECT_TRUE(t.m_spControls->m_bInputLocked);
             t.m_spHub->demoChanged(std::make_shared<CDemoData>(IDemoData::eWindow));
             EXPECT_FALSE(t.m_spControls->m_bInputLocked);
             t.m_spHub->demoChanged(std::make_shared<CDemoData>(IDemoData::eFullScreen));
             EXPECT_TRUE(t.m_spControls->m_bInputLocked);
             t.m_spHub->demoStopped();
         },
         {"input.start", "demo.start", "input.stop", "demo.change", "input.start", "demo.change", "input.stop",
          "demo.stop"},
         false},
        {"attention, then a full-screen demo stopped: still locked",
         [](StudentHubTest& t) {
             t.m_spHub->blankScreenStarted(std::make_shared<CBlankScreenData>());
             t.m_spHub->demoStarted(std::make_shared<CDemoData>(IDemoData::eFullScreen));
             t.m_spHub->demoStopped();
         },
         {"attention.start", "input.start", "input.start", "demo.start", "demo.stop"},
         true},
        {"full-screen demo, then attention stopped: still locked",
         [](StudentHubTest& t) {
             t.m_spHub->demoStarted(std::make_shared<CDemoData>(IDemoData::eFullScreen));
             t.m_spHub->blankScreenStarted(std::make_shared<CBlankScreenData>());
             t.m_spHub->blankScreenStoped();
         },
         {"input.start", "demo.start", "attention.start", "input.start", "attention.stop"},
         true},
        {"attention stopped: unlocked, then the screen stops",
         [](StudentHubTest& t) {
             t.m_spHub->blankScreenStarted(std::make_shared<CBlankScreenData>());
             t.m_spHub->blankScreenStoped();
         },
         {"attention.start", "input.start", "input.stop", "attention.stop"},
         false},
        {"remote control and showcase drive the capture engine",
         [](StudentHubTest& t) {
             t.m_spHub->startSendScreenRemoteControl();
             t.m_spHub->stopSendScreenRemoteControl();
             t.m_spHub->startSendScreenShowcase();
             t.m_spHub->stopSendScreenShowcase();
         },
         {"capture.start", "capture.stop", "capture.start", "capture.stop"},
         false},
        {"sleep while connected leaves the classroom",
         [](StudentHubTest& t) { EXPECT_TRUE(t.m_spHub->receiveSystemWillSleepNotification()); },
         {"core.Leave", "post StudentLeaveRequest"},
         false},
        {"leave request while connected",
         [](StudentHubTest& t) { t.m_spHub->notificationStudentLeaveRequest(); },
         {"core.Leave"},
         false},
        {"demo frames and cursor pass to the display",
         [](StudentHubTest& t) {
             EXPECT_TRUE(t.m_spHub->updateDemoFrame(nullptr));
             t.m_spHub->setDemoCursor(-3, 9);
         },
         {"demo.frame", "demo.cursor -3,9"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_spJournal = std::make_shared<CJournal>();
        m_spCore = std::make_shared<CScriptedStudentManager>(m_spJournal);
        m_spControls = std::make_shared<CRecordingControls>(m_spJournal);
        m_spRepository = std::make_shared<CRepositoryTransientManager>();
        m_spCenter = COrluneNotificationCenter::Create();
        m_vecObservers.clear();
        m_classrooms.clear();
        m_names.clear();
        MakeHub();
        AddClassroom("A", true);
        AddClassroom("B", false);
        AddClassroom("C", false);
        c.act(*this);
        EXPECT_EQ(Journal(), c.expected);
        EXPECT_EQ(m_spControls->m_bInputLocked, c.bInputLockedAfter);
        m_vecObservers.clear();
        m_spHub->uninit();
        m_spHub.reset();
    }
}

TEST_F(StudentHubTest, JoiningTheConnectedClassroomOrLeavingWhileDisconnectedLogs) {
    MakeHub();
    AddClassroom("A", true);
    {
        COrluneLogCapture capture;
        RequestJoin("A");
        EXPECT_EQ(capture.Count("ERROR", "notificationStudentJoinRequest for the already connected classroom!"), 1u);
    }
    m_classrooms["A"]->SetConnected(false);
    {
        COrluneLogCapture capture;
        m_spHub->notificationStudentLeaveRequest();
        EXPECT_EQ(capture.Count("ERROR", "notificationStudentLeaveRequest without being connected to a classroom!"),
                  1u);
    }
    {
        COrluneLogCapture capture;
        RequestJoin("A");
        // not connected is the state every join starts from
        EXPECT_EQ(capture.Count("DEBUG",
                                "StudentClassroom manager::getConnectedClassroom - can't get connected "
                                "classroom object."),
                  1u);
        EXPECT_EQ(capture.Count("ERROR",
                                "StudentClassroom manager::getConnectedClassroom - can't get connected "
                                "classroom object."),
                  0u);
    }
    EXPECT_EQ(Journal(), (std::vector<std::string>{"core.Join A"}));
}

TEST_F(StudentHubTest, SleepWhileDisconnectedOnlyLogs) {
    MakeHub();
    COrluneLogCapture capture;
    EXPECT_FALSE(m_spHub->receiveSystemWillSleepNotification());
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(capture.Count("INFO", "The system is going to sleep. Post a disconnect message."), 1u);
    EXPECT_EQ(capture.Count("DEBUG",
                            "StudentClassroom manager::getConnectedClassroom - can't get connected classroom object."),
              1u);
}

TEST_F(StudentHubTest, AttentionSettingsFollowTheCommand) {
    MakeHub();
    auto spData = std::make_shared<CBlankScreenData>();
    m_spHub->blankScreenStarted(spData);
    const CAttentionSetup text = m_spControls->m_lastAttention;
    EXPECT_EQ(text.bUseBackgroundImage, std::optional<bool>(false));
    EXPECT_EQ(text.strMessage, std::optional<QString>("Eyes on me"));
    EXPECT_EQ(text.strFontFace, std::optional<QString>("DejaVu Sans"));
    EXPECT_EQ(text.bFontBold, std::optional<bool>(true));
    EXPECT_EQ(text.bFontItalic, std::optional<bool>(false));
    EXPECT_EQ(text.bFontUnderlined, std::optional<bool>(true));
    EXPECT_EQ(text.nFontSize, std::optional<int>(48));
    EXPECT_EQ(text.nAlignment, std::optional<std::uint8_t>(2));
    ASSERT_TRUE(text.fontColor && text.backgroundColor);
    EXPECT_EQ(text.fontColor->rgb(), QColor(255, 1, 1).rgb());
    EXPECT_EQ(text.backgroundColor->rgb(), QColor(255, 255, 255).rgb());
    EXPECT_FALSE(text.strBackgroundImage);

    spData->bTextMode = false;
    m_spHub->blankScreenStarted(spData);
    const CAttentionSetup image = m_spControls->m_lastAttention;
    EXPECT_EQ(image.bUseBackgroundImage, std::optional<bool>(true));
    EXPECT_EQ(image.strMessage, std::optional<QString>(QString()));
    EXPECT_EQ(image.strBackgroundImage, std::optional<QString>("blankscreen"));
    EXPECT_EQ(image.strBackgroundImageType, std::optional<QString>("png"));
    EXPECT_FALSE(image.strFontFace);

    spData->bDefaultImage = false;
    m_spHub->blankScreenStarted(spData);
    const CAttentionSetup custom = m_spControls->m_lastAttention;
    EXPECT_EQ(custom.bUseBackgroundImage, std::optional<bool>(true));
    EXPECT_FALSE(custom.strBackgroundImage);
    EXPECT_FALSE(custom.strBackgroundImageType);
}

// The input lock says when its grabs ended; the hub names it while it wants
// the input locked, and says nothing otherwise.
TEST_F(StudentHubTest, ALostInputLockIsNamedWhileTheAttentionScreenIsUp) {
    MakeHub();
    const QString lost = QString::fromLatin1(QSMBlockInput::kInputLockLost);
    const std::string line =
        "StudentClassroomManager: the input lock lost the keyboard or the pointer and takes them "
        "again";
    {
        COrluneLogCapture capture;
        m_spCenter->post(lost, nullptr);
        EXPECT_EQ(capture.Count("WARNING", line), 0u);
    }
    m_spHub->blankScreenStarted(std::make_shared<CBlankScreenData>());
    ASSERT_TRUE(m_spControls->m_bInputLocked);
    {
        COrluneLogCapture capture;
        m_spCenter->post(lost, nullptr);
        EXPECT_EQ(capture.Count("WARNING", line), 1u);
    }
}

TEST(StudentHubColours, ColorrefChannelsAreByteplusOneOver256) {
    struct Case {
        std::uint32_t nColorref;
        double dRed, dGreen, dBlue;
    };
    for (const Case& c : {Case{0x000000FF, 1.0, 0.00390625, 0.00390625}, Case{0x00FFFFFF, 1.0, 1.0, 1.0},
                          Case{0xFF000000, 0.00390625, 0.00390625, 0.00390625},
                          Case{0x00804020, 33.0 / 256, 65.0 / 256, 129.0 / 256}}) {
        const QColor colour = CStudentClassroomManager::colorFromColorref(c.nColorref);
        // QColor keeps 16 bits a channel.
        EXPECT_NEAR(colour.redF(), c.dRed, 1.0 / 65535) << std::hex << c.nColorref;
        EXPECT_NEAR(colour.greenF(), c.dGreen, 1.0 / 65535) << std::hex << c.nColorref;
        EXPECT_NEAR(colour.blueF(), c.dBlue, 1.0 / 65535) << std::hex << c.nColorref;
        EXPECT_EQ(colour.alphaF(), 1.0);
    }
}

TEST_F(StudentHubTest, RemoteInputIsCarriedOutOnlyWhenTurnedOn) {
    MakeHub();
    m_spHub->keyEvent(std::make_shared<CKeyData>());
    m_spHub->mouseEvent(std::make_shared<CMouseData>());
    EXPECT_TRUE(Journal().empty());
    m_spHub->uninit();
    m_spHub.reset();

    MakeHub(true, true);
    m_spHub->keyEvent(std::make_shared<CKeyData>());
    m_spHub->mouseEvent(std::make_shared<CMouseData>());
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"remote.key 30 down ctrl shift", "remote.mouse -4,300 left double"}));
}

TEST_F(StudentHubTest, CoreEventsThroughTheBridgeKeepTheirOrder) {
    MakeHub(true, true);
    AddClassroom("A", true);
    auto spEvents = m_spEvents;
    m_spControls->m_bJournalMouse = false;
    std::atomic<bool> bDone{false};
    std::thread core([&] {
        spEvents->OnStateChanged(eConnected);
        spEvents->OnLockWebStart();
        spEvents->OnAttentionStart(std::make_shared<CBlankScreenData>());
        spEvents->OnDemoStart(std::make_shared<CDemoData>(IDemoData::eWindow));
        for (int i = 0; i < 100; ++i) {
            spEvents->OnMouseEvent(std::make_shared<CMouseData>());
        }
        spEvents->OnLiveViewStart();
        spEvents->OnStateChanged(eDisconnected);
        bDone = true;
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return bDone.load(); }));
    core.join();
    std::atomic<bool> bMarker{false};
    ASSERT_TRUE(COrluneMainQueue::Post([&] { bMarker = true; }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker.load(); }));
    EXPECT_EQ(m_spControls->m_nMouseCalls.load(), 100);
    EXPECT_EQ(Journal(), (std::vector<std::string>{
                             "post ClassroomConnected ClassroomId=A ClassroomName=Room A ClassroomOpenEnrollment=false "
                             "TeacherName=Teacher A",
                             "web.start", "attention.start", "input.start", "demo.start", "liveview.start", "web.stop",
                             // The attention screen still holds the input lock when the demo stops.
                             "demo.stop", "input.stop", "attention.stop", "input.stop", "capture.stop", "liveview.stop",
                             "post ClassroomDisconnected"}));
}

TEST_F(StudentHubTest, StoppingTheCoreWhileItsThreadWaitsInAHopReturns) {
    MakeHub();
    auto spEvents = m_spEvents;
    std::atomic<bool> bEntered{false};
    std::thread coreThread;
    coreThread = std::thread([&] {
        bEntered = true;
        // The main thread is inside uninit and never runs this hop.
        spEvents->OnDemoStop();
    });
    m_spCore->m_stopAction = [&] { coreThread.join(); };
    while (!bEntered.load()) {
        std::this_thread::yield();
    }
    m_spHub->uninit();
    EXPECT_FALSE(coreThread.joinable());
    std::atomic<bool> bMarker{false};
    ASSERT_TRUE(COrluneMainQueue::Post([&] { bMarker = true; }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker.load(); }));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"core.Stop"}));
}

}  // namespace
