#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hub/FakeTeacherCore.h"
#include "IOrluneEntityInfo.h"
#include "IOrluneFeatureDemo.h"
#include "OrluneDemoData.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageType.h"
#include "OrluneQtTestLoop.h"
#include "OrluneTempFolderTest.h"
#include "hub/TeacherClassroomManager.h"
#include "hub/TeacherNotifications.h"
#include "machine/MacMachineInfo.h"
#include "queue/OrluneMainQueue.h"

using orlune::TeacherClassroomManager;
namespace tn = orlune::teacher_notifications;

namespace {

class TeacherHubTest : public COrluneTempFolderTest {
protected:
    void SetUp() override {
        COrluneTempFolderTest::SetUp();
        const char* pOld = std::getenv("XDG_DATA_HOME");
        m_strOldData = pOld != nullptr ? pOld : "";
        m_bHadData = pOld != nullptr;
        ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);
    }
    void TearDown() override {
        if (m_spHub) {
            m_spHub->uninit();
        }
        m_vecTokens.clear();
        m_spHub.reset();
        if (m_bHadData) {
            ::setenv("XDG_DATA_HOME", m_strOldData.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        COrluneTempFolderTest::TearDown();
    }

    void MakeHub(bool bCoreFails = false) {
        m_core.bFails = bCoreFails;
        m_spHub = TeacherClassroomManager::Create(m_core.Dependencies(PathOf("prefs.plist")));
        m_spHub->setLiveViewWindows(std::make_shared<CFakeLiveViewWindows>(m_core.spJournal));
        for (const QString& strName :
             {tn::kClassroomStateChanged, tn::kStudentJoin, tn::kStudentLeave, tn::kStartClassroom, tn::kOpenClassroom,
              tn::kAddClassStudent, tn::kOpenClassroomDone, tn::kClassroomUpdated}) {
            m_vecTokens.push_back(
                m_core.spCenter->addObserver(strName, nullptr, [this](const orlune::COrluneNotification& n) {
                    QString strDetail = n.mapInfo.value(tn::kClassroomName).toString() +
                                        n.mapInfo.value("StudentName").toString() +
                                        n.mapInfo.value(tn::kClassroomState).toString();
                    m_core.spJournal->Add(("notify " + n.strName + " " + strDetail).toStdString() +
                                          (n.pSender == m_spHub.get() ? " (hub)" : ""));
                }));
        }
        m_core.spJournal->Clear();
    }

    // A stored classroom with the named students; connected ones are
    // connected in memory only.
    QString MakeClassroom(const QString& strName, const std::vector<std::string>& vecStudents = {},
                          bool bConnected = false) {
        const QString strId = m_spHub->newClassroom(strName, false, "", "", false, false, false);
        for (const auto& strStudent : vecStudents) {
            QVariantMap mapStudent{{"StudentName", QString::fromStdString(strStudent)}, {"StudentIP", 0x0100007F}};
            EXPECT_TRUE(m_spHub->addStudentToClassroom(strId, mapStudent));
            auto spClassroom = m_spHub->getClassroom(strId);
            std::shared_ptr<IOrluneEntityUser> spUser;
            spClassroom->GetUser(mapStudent.value("StudentID").toString().toStdString(), spUser);
            spUser->SetConnected(bConnected);
        }
        EXPECT_TRUE(m_spHub->saveClassroomToStorage(strId));
        return strId;
    }

    std::vector<std::string> Journal() { return m_core.spJournal->Lines(); }

    CFakeCore m_core;
    std::shared_ptr<TeacherClassroomManager> m_spHub;
    std::vector<std::unique_ptr<orlune::COrluneObserverToken>> m_vecTokens;
    std::string m_strOldData;
    bool m_bHadData = false;
};

TEST_F(TeacherHubTest, StartMakesThePersistedCoreAndStartsIt) {
    COrluneLogCapture capture;
    MakeHub();
    EXPECT_EQ(capture.Count("APPLICATION", "Version 2.1.345"), 1u);
    m_spHub->uninit();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Stop(false)"}));
    m_spHub.reset();
}

TEST_F(TeacherHubTest, OpenClassroomPostsInOrderThenStarts) {
    MakeHub();
    const QString strId = MakeClassroom("Physics", {"b-pc", "a-pc", "c-pc"});
    m_core.spJournal->Clear();
    m_spHub->openClassroom(strId, false);
    const auto vecLines = Journal();
    ASSERT_EQ(vecLines.size(), 7u);
    EXPECT_EQ(vecLines[0], "notify NotificationOpenClassroom Physics (hub)");
    // Students in id order: compare with the classroom's own order.
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
    m_spHub->getClassroom(strId)->GetUsers(orlune::eClassroomFilterAll, vecUsers);
    for (std::size_t n = 0; n < 3; ++n) {
        auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(vecUsers[n]);
        const auto& strName = spInfo->GetMachineName();
        EXPECT_EQ(vecLines[1 + n],
                  "notify NotificationAddClassStudent " + std::string(strName.begin(), strName.end()) + " (hub)");
    }
    EXPECT_EQ(vecLines[4], "notify NotificationOpenClassroomDone Physics (hub)");
    EXPECT_EQ(vecLines[5], "StartClassroom " + strId.toStdString());
    EXPECT_EQ(vecLines[6], "notify NotificationStartClassroom Physics (hub)");
}

TEST_F(TeacherHubTest, OpenUnknownClassroomWithStopFirstOnlyStops) {
    MakeHub();
    m_spHub->openClassroom("6F9619FF-8B86-D011-B42D-00C04FC964FF", true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"StopClassroom", "live view windows stop"}));
}

// Another classroom opened while a class runs: the core ends the class on
// its own queue, a little after it was asked to, and refuses a start until
// then. The open waits for that end and starts the new classroom once.
TEST_F(TeacherHubTest, OpeningAnotherClassroomWhileOneRunsWaitsForItsEndThenStartsOnce) {
    MakeHub();
    const QString strFirst = MakeClassroom("Physics");
    const QString strSecond = MakeClassroom("Chemistry");
    ASSERT_TRUE(m_spHub->openClassroom(strFirst, false));
    m_core.spManager->m_stopTakes = std::chrono::milliseconds(200);
    m_core.spJournal->Clear();

    EXPECT_TRUE(m_spHub->openClassroom(strSecond, true));
    const auto vecLines = Journal();
    const std::string strStart = "StartClassroom " + strSecond.toStdString();
    EXPECT_EQ(std::count(vecLines.begin(), vecLines.end(), strStart), 1);
    EXPECT_EQ(std::count(vecLines.begin(), vecLines.end(), strStart + " refused"), 0);
    const auto stop = std::find(vecLines.begin(), vecLines.end(), "StopClassroom");
    EXPECT_LT(stop, std::find(vecLines.begin(), vecLines.end(), strStart)) << "the running class ends first";
    EXPECT_TRUE(m_core.spManager->IsClassroomStarted());
}

TEST_F(TeacherHubTest, NewClassroomPasswordAndDefaultRules) {
    MakeHub();
    struct CCase {
        bool bUse;
        QString strPassword;
        std::u16string strStored;
    };
    const CCase cases[] = {{false, "secret", u""}, {true, "", u""}, {true, "secret", u"secret"}};
    for (const auto& oneCase : cases) {
        const QString strId = m_spHub->newClassroom("C", oneCase.bUse, oneCase.strPassword, "", false, false, false);
        ASSERT_FALSE(strId.isEmpty());
        EXPECT_EQ(m_spHub->getClassroom(strId)->GetPassword(), oneCase.strStored);
    }
    EXPECT_TRUE(m_spHub->getDefaultClassroomId().isNull());
    const QString strDefault = m_spHub->newClassroom("D", false, "", "desc", true, true, true);
    EXPECT_EQ(m_spHub->getDefaultClassroomId(), strDefault);
    EXPECT_EQ(m_spHub->getClassroom(strDefault)->GetDescription(), u"desc");
    EXPECT_TRUE(m_spHub->getClassroom(strDefault)->GetOpenEnrollment());
}

TEST_F(TeacherHubTest, UpdateClearsFieldsAndTheDefault) {
    MakeHub();
    const QString strId = m_spHub->newClassroom("Old", true, "pw", "text", true, false, false);
    m_core.spJournal->Clear();
    EXPECT_TRUE(m_spHub->updateClassroom(strId, "New", "", "", false, false, true));
    auto spClassroom = m_spHub->getClassroom(strId);
    EXPECT_EQ(spClassroom->GetName(), u"New");
    EXPECT_EQ(spClassroom->GetPassword(), u"");
    EXPECT_EQ(spClassroom->GetDescription(), u"");
    EXPECT_EQ(m_spHub->getDefaultClassroomId(), "");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"notify NotificationClassroomUpdated New (hub)"}));

    m_spHub->updateClassroom(strId, "New", "", "", true, false, true);
    EXPECT_EQ(m_spHub->getDefaultClassroomId(), strId);
    m_spHub->deleteClassroom(strId);
    EXPECT_EQ(m_spHub->getDefaultClassroomId(), "");
    EXPECT_FALSE(m_spHub->getClassroom(strId));
}

TEST_F(TeacherHubTest, StoringFailuresAreReported) {
    MakeHub();
    const QString strId = MakeClassroom("Kept");
    m_core.spRepository->m_bFailStore = true;
    COrluneLogCapture capture;
    EXPECT_EQ(m_spHub->newClassroom("Lost", false, "", "", true, false, false), "");
    EXPECT_FALSE(m_spHub->updateClassroom(strId, "Kept2", "", "", true, false, true));
    EXPECT_FALSE(m_spHub->saveClassroomToStorage(strId));
    EXPECT_TRUE(m_spHub->getDefaultClassroomId().isNull());
    // the refused change is not kept in memory either
    EXPECT_EQ(m_spHub->getClassroom(strId)->GetName(), u"Kept");
    EXPECT_FALSE(m_spHub->getClassroom(strId)->GetOpenEnrollment());
    EXPECT_EQ(capture.Count("ERROR", "TeacherClassroomManager::saveClassroomToStorage - cannot update classroom"), 1u);
}

TEST_F(TeacherHubTest, ClassroomListIsSortedByNameIgnoringCase) {
    MakeHub();
    for (const char* strName : {"chemistry", "art", "Biology"}) {
        MakeClassroom(strName);
    }
    QStringList listNames;
    for (const auto& classroom : m_spHub->getClassroomList()) {
        listNames << classroom.toMap().value(tn::kClassroomName).toString();
        EXPECT_FALSE(classroom.toMap().value(tn::kClassroomGUID).toString().isEmpty());
    }
    EXPECT_EQ(listNames, (QStringList{"art", "Biology", "chemistry"}));
}

TEST_F(TeacherHubTest, StudentsCountAndDismiss) {
    MakeHub();
    const QString strId = MakeClassroom("Room", {"a", "b"});
    EXPECT_EQ(m_spHub->getClassroomStudentsCount(strId), 2u);
    EXPECT_EQ(m_spHub->getClassroomStudentsCount("unknown"), 0u);
    m_core.spJournal->Clear();
    EXPECT_TRUE(m_spHub->removeStudentFromClassroom(strId, {{"StudentID", "S1"}}, 4));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Dismiss " + strId.toStdString() + " S1 4"}));
}

TEST_F(TeacherHubTest, AddStudentKeepsTheNewIdEvenWhenTheClassroomIsUnknown) {
    MakeHub();
    QVariantMap mapStudent{{"StudentName", "pc"}};
    EXPECT_FALSE(m_spHub->addStudentToClassroom("unknown", mapStudent));
    EXPECT_FALSE(mapStudent.contains("StudentID"));
    const QString strId = MakeClassroom("Room");
    QVariantMap mapNew{{"StudentName", "pc"},
                       {"StudentMachineId", "M1"},
                       {"StudentIP", 0x0A00000Au},
                       {"StudentMAC", qulonglong(0x112233445566)}};
    EXPECT_TRUE(m_spHub->addStudentToClassroom(strId, mapNew));
    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(m_spHub->getClassroom(strId)->GetUser(mapNew.value("StudentID").toString().toStdString(), spUser));
    auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
    EXPECT_EQ(spInfo->GetMachineId(), "M1");
    EXPECT_EQ(spInfo->GetIPAddress(), 0x0A00000Au);
    EXPECT_EQ(spInfo->GetMACAddress(), 0x112233445566u);
    EXPECT_TRUE(spUser->GetPersistent());
}

TEST_F(TeacherHubTest, DemoSwitchesKeepOneFeatureAndTakeTheLowIndexBits) {
    MakeHub();
    const QString strId = MakeClassroom("Room", {"a"}, true);
    m_spHub->startClassroom(strId);
    m_spHub->setDemoActive(true, 0, 257);
    EXPECT_TRUE(m_spHub->IsFullScreenDemoActive());
    auto spDemo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(m_spHub->GetOrluneFeature(orlune::eFeatureDemo));
    ASSERT_TRUE(spDemo);
    EXPECT_EQ(spDemo->GetDisplayIndex(), 1);
    m_spHub->setDemoActive(true, 1, 257);
    EXPECT_TRUE(m_spHub->IsWindowedDemoActive());
    EXPECT_FALSE(m_spHub->IsFullScreenDemoActive());
    EXPECT_EQ(m_spHub->GetOrluneFeature(orlune::eFeatureDemo), spDemo);
    m_spHub->setDemoActive(false, 0, 0);
    EXPECT_FALSE(m_spHub->IsDemoActive());
    EXPECT_FALSE(m_spHub->GetOrluneFeature(orlune::eFeatureDemo));
}

TEST_F(TeacherHubTest, FeatureSwitchLogLines) {
    MakeHub();
    const QString strId = MakeClassroom("Room", {"a"}, true);
    m_spHub->startClassroom(strId);
    COrluneLogCapture capture;
    m_spHub->setBlockWebActive(true);
    m_spHub->setBlockWebActive(true);
    EXPECT_TRUE(m_spHub->IsLockWebActive());
    m_spHub->setBlankScreenActive(true);
    EXPECT_TRUE(m_spHub->IsAttentionActive());
    m_spHub->setBlankScreenActive(false);
    EXPECT_FALSE(m_spHub->IsAttentionActive());
    EXPECT_EQ(capture.Count("INFO", "TeacherClassroomManager::setBlockWebActive - START feature"), 2u);
    EXPECT_EQ(capture.Count("ERROR", "TeacherClassroomManager::setBlockWebActive - run feature failed"), 1u);
    EXPECT_EQ(capture.Count("INFO", "TeacherClassroomManager::setBlankScreenActive - STOP feature"), 1u);
}

TEST_F(TeacherHubTest, OneShotsSendEachTimeAndNeverRun) {
    MakeHub();
    const QString strId = MakeClassroom("Room", {"a"}, true);
    m_spHub->startClassroom(strId);
    m_core.spJournal->Clear();
    m_spHub->computerShutdown();
    m_spHub->computerShutdown();
    m_spHub->wakeOnLAN();
    std::size_t nControl = 0;
    std::size_t nWake = 0;
    for (const auto& strLine : Journal()) {
        nControl += strLine.rfind("StartCommand 10 ", 0) == 0;
        nWake += strLine.rfind("StartCommand 11 ", 0) == 0;
    }
    EXPECT_EQ(nControl, 2u);
    EXPECT_EQ(nWake, 1u);
    EXPECT_FALSE(TeacherClassroomManager::IsFeatureRunning(m_spHub->GetOrluneFeature(orlune::eFeatureControl)));
}

TEST_F(TeacherHubTest, LiveViewWindowsStartOnlyWhenTheFeatureRuns) {
    MakeHub();
    const QString strId = MakeClassroom("Room");  // nobody connected: the run fails
    m_spHub->startClassroom(strId);
    m_core.spJournal->Clear();
    m_spHub->setLiveViewActive(true);
    EXPECT_FALSE(m_spHub->IsLiveViewActive());
    m_spHub->setLiveViewActive(false);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"live view windows stop"}));
}

// A lesson through the hub's switches: a start with nobody connected fails
// and leaves nothing; once a student joined, the start reaches it with the
// feature's start message; the stop ends it on both sides.
TEST_F(TeacherHubTest, AStartWithNobodyConnectedLeavesNoPhantom) {
    struct Case {
        const char* pszName;
        orlune::FeatureType eType;
        std::function<void(TeacherClassroomManager&, bool)> turn;
        bool (TeacherClassroomManager::*isOn)();
        orlune::MessageType eStart;
    };
    const Case cases[] = {
        {"demo", orlune::eFeatureDemo, [](TeacherClassroomManager& hub, bool b) { hub.setDemoActive(b, 0, 0); },
         &TeacherClassroomManager::IsFullScreenDemoActive, orlune::eDemoStart},
        {"showcase", orlune::eFeatureShowcase, [](TeacherClassroomManager& hub, bool b) { hub.setShowcaseActive(b); },
         &TeacherClassroomManager::IsShowcaseActive, orlune::eShowcaseStart},
        {"attention", orlune::eFeatureBlankScreen,
         [](TeacherClassroomManager& hub, bool b) { hub.setBlankScreenActive(b); },
         &TeacherClassroomManager::IsAttentionActive, orlune::eBlankScreenImage},
        {"web lock", orlune::eFeatureBlockWeb, [](TeacherClassroomManager& hub, bool b) { hub.setBlockWebActive(b); },
         &TeacherClassroomManager::IsLockWebActive, orlune::eWebFilterStart},
        {"live view", orlune::eFeatureLiveView, [](TeacherClassroomManager& hub, bool b) { hub.setLiveViewActive(b); },
         &TeacherClassroomManager::IsLiveViewActive, orlune::eLiveViewStart},
    };
    MakeHub();
    const QString strId = MakeClassroom("Room", {"a"});  // a is not connected
    m_spHub->startClassroom(strId);
    auto spClassroom = m_spHub->getClassroom(strId);
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
    spClassroom->GetUsers(orlune::eClassroomFilterAll, vecUsers);
    ASSERT_EQ(vecUsers.size(), 1u);
    const auto spStudent = vecUsers.front();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.pszName);
        auto& hub = *m_spHub;
        spStudent->SetConnected(false);
        m_core.spJournal->Clear();
        m_core.spManager->m_vecSent.clear();
        entry.turn(hub, true);
        EXPECT_FALSE((hub.*entry.isOn)());
        EXPECT_TRUE(m_core.spManager->m_vecSent.empty());

        spStudent->SetConnected(true);
        m_spHub->onStudentJoin(spStudent);
        EXPECT_FALSE((hub.*entry.isOn)()) << "the failed start came back to life when the student joined";
        entry.turn(hub, true);
        EXPECT_TRUE((hub.*entry.isOn)());
        EXPECT_EQ(m_core.spManager->m_vecSent, std::vector<orlune::MessageType>{entry.eStart});

        entry.turn(hub, false);
        EXPECT_FALSE((hub.*entry.isOn)());
        EXPECT_FALSE(m_spHub->GetOrluneFeature(entry.eType));
        const auto journal = Journal();
        EXPECT_NE(std::find(journal.begin(), journal.end(), "StopCommand " + std::to_string(entry.eType)),
                  journal.end());
        m_spHub->onStudentLeave(spStudent);
    }
}

// The live-view windows as the real manager has them: closing the last
// open window while live view is on asks the hub to turn it off, so the
// hub's own stop is asked for again from inside it.
class CNestingLiveViewWindows : public orlune::ITeacherLiveViewWindows {
public:
    explicit CNestingLiveViewWindows(std::shared_ptr<CJournal> spJournal) : m_spJournal(std::move(spJournal)) {}
    bool canOpenWindows() const override { return true; }
    void startLiveView() override { m_bOpen = true; }
    void stopLiveView() override {
        m_spJournal->Add("live view windows stop");
        if (!m_bOpen)
            return;
        m_bOpen = false;
        if (auto spHub = m_wpHub.lock())
            spHub->setLiveViewActive(false);
    }
    std::weak_ptr<TeacherClassroomManager> m_wpHub;

private:
    std::shared_ptr<CJournal> m_spJournal;
    bool m_bOpen = false;
};

TEST_F(TeacherHubTest, TurningLiveViewOffWithItsWindowsOpenStopsItOnceWithoutAWarning) {
    MakeHub();
    auto spWindows = std::make_shared<CNestingLiveViewWindows>(m_core.spJournal);
    spWindows->m_wpHub = m_spHub;
    m_spHub->setLiveViewWindows(spWindows);
    const QString strId = MakeClassroom("Room", {"a"}, true);
    m_spHub->startClassroom(strId);
    m_spHub->setLiveViewActive(true);
    ASSERT_TRUE(m_spHub->IsLiveViewActive());

    COrluneLogCapture capture;
    m_core.spJournal->Clear();
    m_spHub->setLiveViewActive(false);
    EXPECT_FALSE(m_spHub->IsLiveViewActive());
    EXPECT_EQ(capture.Count("WARNING", "COrluneFeatureManagerImpl::Stop - feature already stopped."), 0u);
    const auto journal = Journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "StopCommand " + std::to_string(orlune::eFeatureLiveView)), 1);
}

// A feature whose only student left has ended (the core took the student
// out of it): turning it off then has nothing to stop in it, and writes none
// of the feature's refusals; it can be run again. Stop all still hands every
// held feature to the feature manager, whose ended ones refuse in their own
// words.
TEST_F(TeacherHubTest, TurningOffAFeatureThatEndedWithItsLastLeaveLeavesTheFeatureAlone) {
    struct Case {
        const char* pszName;
        orlune::FeatureType eType;
        std::function<void(TeacherClassroomManager&, bool)> turn;
        bool (TeacherClassroomManager::*isOn)();
        const char* pszRefusal;
    };
    const Case cases[] = {
        {"demo", orlune::eFeatureDemo, [](TeacherClassroomManager& hub, bool b) { hub.setDemoActive(b, 0, 0); },
         &TeacherClassroomManager::IsDemoActive, "COrluneFeatureDemo::Stop - feature isn't running."},
        {"showcase", orlune::eFeatureShowcase, [](TeacherClassroomManager& hub, bool b) { hub.setShowcaseActive(b); },
         &TeacherClassroomManager::IsShowcaseActive, "COrluneFeatureShowcase::Stop - feature isn't running."},
        {"attention", orlune::eFeatureBlankScreen,
         [](TeacherClassroomManager& hub, bool b) { hub.setBlankScreenActive(b); },
         &TeacherClassroomManager::IsAttentionActive, "COrluneFeatureBlankScreen::Stop - feature isn't running."},
        {"web lock", orlune::eFeatureBlockWeb, [](TeacherClassroomManager& hub, bool b) { hub.setBlockWebActive(b); },
         &TeacherClassroomManager::IsLockWebActive, "COrluneFeatureBlockWeb::Stop - feature isn't running."},
        {"live view", orlune::eFeatureLiveView, [](TeacherClassroomManager& hub, bool b) { hub.setLiveViewActive(b); },
         &TeacherClassroomManager::IsLiveViewActive, "COrluneFeatureLiveView::Stop - feature isn't running."},
    };
    MakeHub();
    const QString strId = MakeClassroom("Room", {"a"}, true);
    m_spHub->startClassroom(strId);
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
    m_spHub->getClassroom(strId)->GetUsers(orlune::eClassroomFilterAll, vecUsers);
    ASSERT_EQ(vecUsers.size(), 1u);
    const auto spStudent = vecUsers.front();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.pszName);
        auto& hub = *m_spHub;
        entry.turn(hub, true);
        ASSERT_TRUE((hub.*entry.isOn)());
        // The student leaves: the core takes it out of the features first.
        spStudent->SetConnected(false);
        m_core.spFeatures->RemoveUser(spStudent->GetId());
        m_spHub->onStudentLeave(spStudent);
        ASSERT_FALSE((hub.*entry.isOn)());

        COrluneLogCapture capture;
        m_core.spJournal->Clear();
        entry.turn(hub, false);
        EXPECT_EQ(capture.Count("ERROR", entry.pszRefusal), 0u);
        EXPECT_EQ(capture.Count("WARNING", "COrluneFeatureManagerImpl::Stop - feature already stopped."), 0u);
        const auto journal = Journal();
        EXPECT_EQ(std::find(journal.begin(), journal.end(), "StopCommand " + std::to_string(entry.eType)),
                  journal.end());

        // Back, it runs again for the returning student.
        spStudent->SetConnected(true);
        m_spHub->onStudentJoin(spStudent);
        entry.turn(hub, true);
        EXPECT_TRUE((hub.*entry.isOn)());
        entry.turn(hub, false);
        EXPECT_FALSE((hub.*entry.isOn)());
        EXPECT_FALSE(m_spHub->GetOrluneFeature(entry.eType));
    }

    // Stop all after a leave ended web blocking: the feature manager stops
    // every feature it holds, and the ended one says it was not running.
    m_spHub->setBlockWebActive(true);
    ASSERT_TRUE(m_spHub->IsLockWebActive());
    spStudent->SetConnected(false);
    m_core.spFeatures->RemoveUser(spStudent->GetId());
    m_spHub->onStudentLeave(spStudent);
    COrluneLogCapture capture;
    m_spHub->stop();
    EXPECT_EQ(capture.Count("ERROR", "COrluneFeatureBlockWeb::Stop - feature isn't running."), 1u);
    EXPECT_FALSE(m_spHub->GetOrluneFeature(orlune::eFeatureBlockWeb));
}

TEST_F(TeacherHubTest, AJoiningStudentIsPostedThenAddedToRunningFeatures) {
    MakeHub();
    const QString strId = MakeClassroom("Room", {"a"}, true);
    m_spHub->startClassroom(strId);
    m_spHub->setBlockWebActive(true);
    m_core.spJournal->Clear();
    auto spClassroom = m_spHub->getClassroom(strId);
    std::shared_ptr<IOrluneEntityUser> spUser;
    m_core.spRepository->CreateUser(spUser);
    std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser)->SetMachineName(u"late");
    spUser->SetConnected(true);
    spClassroom->AddUser(spUser);
    m_spHub->onStudentJoin(spUser);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"notify NotificationStudentJoin late (hub)",
                                                   "StartCommand 6 " + spUser->GetId()}));
}

TEST_F(TeacherHubTest, StopEndsTheRunningFeatureAndTheLiveViewWindows) {
    MakeHub();
    const QString strId = MakeClassroom("Room", {"a"}, true);
    m_spHub->startClassroom(strId);
    m_spHub->setBlockWebActive(true);
    ASSERT_TRUE(m_spHub->IsLockWebActive());
    m_core.spJournal->Clear();
    m_spHub->stop();
    EXPECT_FALSE(m_spHub->IsLockWebActive());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"StopCommand 6", "live view windows stop"}));
}

TEST_F(TeacherHubTest, ThumbnailSizeOnlyWhileStarted) {
    MakeHub();
    m_spHub->setThumbnailSize(300, 170);
    m_core.spManager->m_bStarted = true;
    m_spHub->setThumbnailSize(320, 180);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"SetThumbnailSize 320x180"}));
}

TEST_F(TeacherHubTest, ZoomLevelDefaultIsStored) {
    MakeHub();
    EXPECT_EQ(m_spHub->getThumbnailZoomLevel(), 2);
    EXPECT_EQ(orlune::CTeacherPreferences(PathOf("prefs.plist")).GetInteger("ThumbnailZoomLevel"), 2);
    m_spHub->setThumbnailZoomLevel(3);
    EXPECT_EQ(m_spHub->getThumbnailZoomLevel(), 3);
}

TEST_F(TeacherHubTest, DiscoveryHitsAndMachineName) {
    MakeHub();
    m_spHub->startNetworkDiscovery();
    m_spHub->stopNetworkDiscovery();
    m_spHub->recordHitEvent("Cat", "Act", "Lab", 7);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"StartService 0 sink", "StopService 0", "Hit Cat/Act/Lab/7"}));
    EXPECT_FALSE(m_spHub->getTeacherMachineName().isNull());
}

// The browser leaves out the teacher's own computer by the name its service
// daemon announces, which is the system host name, even when the computer
// has a pretty name of its own.
TEST_F(TeacherHubTest, TheTeacherComputerIsNamedAsItsServiceDaemonAnnouncesIt) {
    const std::string strOldRoot = orlune::MacMachineInfo::GetRootFolder();
    boost::filesystem::create_directories(m_folder / "root/etc");
    std::ofstream(PathOf("root/etc/machine-info")) << "PRETTY_HOSTNAME=\"Room 12 Teacher\"\n";
    orlune::MacMachineInfo::SetRootFolder(PathOf("root"));
    MakeHub();
    orlune::MacMachineInfo::SetRootFolder(strOldRoot);

    m_core.spDiscovery->strAnnouncedHostName = "room12-teacher";
    EXPECT_EQ(m_spHub->getTeacherMachineName(), QString("room12-teacher"));
    // With no daemon to ask, the system host name, which the daemon would
    // take.
    m_core.spDiscovery->strAnnouncedHostName.clear();
    char hostName[256] = {};
    ASSERT_EQ(::gethostname(hostName, sizeof(hostName) - 1), 0);
    EXPECT_EQ(m_spHub->getTeacherMachineName(), QString::fromUtf8(hostName));
}

TEST_F(TeacherHubTest, DiscoveryTellsWhetherNetworkBrowsingRuns) {
    MakeHub();
    std::vector<bool> vecStates;
    auto token =
        m_core.spCenter->addObserver(tn::kNetworkBrowsingState, nullptr, [&](const orlune::COrluneNotification& n) {
            vecStates.push_back(n.mapInfo.value(tn::kNetworkBrowsingAvailable).toBool());
        });
    COrluneLogCapture capture;
    m_core.spDiscovery->bRefuseStart = true;
    m_spHub->startNetworkDiscovery();
    m_core.spDiscovery->bRefuseStart = false;
    m_spHub->startNetworkDiscovery();
    EXPECT_EQ(vecStates, (std::vector<bool>{false, true}));
    EXPECT_EQ(capture.CountContaining("ERROR", ""), 0u);
}

// The browse starts again (a student was removed while the sidebar shows):
// what the stopped browse reported on its own thread and the main loop had
// not delivered yet never reaches the list, since the new browse reports
// every computer once more; a late "found" would count a computer twice and
// its one "lost" would leave it listed. The running browse's reports come
// through, before and after.
TEST_F(TeacherHubTest, ReportsOfAStoppedBrowseThatTheMainLoopStillHoldsAreDropped) {
    MakeHub();
    std::vector<std::string> vecDelivered;
    std::vector<std::unique_ptr<orlune::COrluneObserverToken>> vecTokens;
    for (const QString& strName : {tn::kNetworkMachineFound, tn::kNetworkMachineLost}) {
        vecTokens.push_back(
            m_core.spCenter->addObserver(strName, nullptr, [&vecDelivered](const orlune::COrluneNotification& n) {
                vecDelivered.push_back((n.strName == tn::kNetworkMachineFound ? "found " : "lost ") +
                                       n.mapInfo.value(tn::kMachineHostName).toString().toStdString());
            }));
    }
    // Everything queued on the main loop before this call has been delivered.
    const auto settle = [] {
        bool bDone = false;
        ASSERT_TRUE(orlune::COrluneMainQueue::Post([&bDone] { bDone = true; }));
        ASSERT_TRUE(RunMainLoopUntil([&bDone] { return bDone; }));
    };
    const auto reportFromABrowseThread = [](const std::shared_ptr<IOrluneDiscoveryEvents>& spSink,
                                            const std::function<void(IOrluneDiscoveryEvents&)>& report) {
        std::thread browse([&] { report(*spSink); });
        browse.join();
    };

    m_spHub->startNetworkDiscovery();
    const std::shared_ptr<IOrluneDiscoveryEvents> spSink = m_core.spDiscovery->m_spEvents;
    ASSERT_TRUE(spSink);
    reportFromABrowseThread(spSink, [](IOrluneDiscoveryEvents& sink) { sink.OnServiceResolved(u"lab-01", 1); });
    settle();
    EXPECT_EQ(vecDelivered, std::vector<std::string>{"found lab-01"});

    // Reported just before the stop, delivered after it.
    reportFromABrowseThread(spSink, [](IOrluneDiscoveryEvents& sink) {
        sink.OnServiceResolved(u"lab-02", 2);
        sink.OnServiceRemoved(u"lab-01");
    });
    m_spHub->stopNetworkDiscovery();
    m_spHub->startNetworkDiscovery();
    ASSERT_EQ(m_core.spDiscovery->m_spEvents, spSink);
    reportFromABrowseThread(spSink, [](IOrluneDiscoveryEvents& sink) {
        sink.OnServiceResolved(u"lab-02", 2);
        sink.OnServiceResolved(u"lab-01", 1);
    });
    settle();
    EXPECT_EQ(vecDelivered, (std::vector<std::string>{"found lab-01", "found lab-02", "found lab-01"}));

    reportFromABrowseThread(spSink, [](IOrluneDiscoveryEvents& sink) { sink.OnServiceRemoved(u"lab-02"); });
    settle();
    EXPECT_EQ(vecDelivered, (std::vector<std::string>{"found lab-01", "found lab-02", "found lab-01", "lost lab-02"}));

    // The sidebar closes: what its browse still had on the way is dropped.
    reportFromABrowseThread(spSink, [](IOrluneDiscoveryEvents& sink) { sink.OnServiceResolved(u"lab-03", 3); });
    m_spHub->stopNetworkDiscovery();
    settle();
    EXPECT_EQ(vecDelivered.size(), 4u);
}

TEST_F(TeacherHubTest, DemoDisplayShowsOnlyWindowedDemos) {
    class CData : public IDemoData {
    public:
        explicit CData(eDisplayOption e) : m_e(e) {}
        eDisplayOption GetDisplayOption() const override { return m_e; }
        eDisplayOption m_e;
    };
    MakeHub();
    m_spHub->demoStarted(std::make_shared<CData>(IDemoData::eFullScreen));
    EXPECT_TRUE(m_spHub->isDemoStopped());
    m_spHub->demoStarted(std::make_shared<CData>(IDemoData::eWindow));
    EXPECT_FALSE(m_spHub->isDemoStopped());
    m_spHub->setDemoCursorAtX(-3, 4);
    m_spHub->demoStopped();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"display start 'Showcase'", "display cursor -3,4", "display stop"}));
}

TEST_F(TeacherHubTest, TheShowcaseWindowIsTitledWithThePresentersName) {
    class CData : public IDemoData {
    public:
        eDisplayOption GetDisplayOption() const override { return eWindow; }
    };
    MakeHub();
    const QString strId = MakeClassroom("Room", {"Ann-PC"}, true);
    m_spHub->startClassroom(strId);
    m_spHub->setShowcaseActive(true);
    m_core.spJournal->Clear();
    m_spHub->demoStarted(std::make_shared<CData>());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"display start 'Showcase: Ann-PC'"}));
}

// Without a core every operation logs and gives its empty result.
TEST_F(TeacherHubTest, WithoutACoreEveryCallLogsAndReturnsEmpty) {
    COrluneLogCapture capture;
    MakeHub(true);
    QVariantMap mapStudent;
    EXPECT_EQ(m_spHub->newClassroom("x", false, "", "", false, false, false), "");
    EXPECT_FALSE(m_spHub->updateClassroom("x", "x", "", "", false, false, false));
    EXPECT_TRUE(m_spHub->getClassroomList().isEmpty());
    EXPECT_FALSE(m_spHub->getClassroom("x"));
    EXPECT_FALSE(m_spHub->saveClassroomToStorage("x"));
    EXPECT_EQ(m_spHub->getClassroomStudentsCount("x"), 0u);
    EXPECT_FALSE(m_spHub->addStudentToClassroom("x", mapStudent));
    EXPECT_FALSE(m_spHub->removeStudentFromClassroom("x", {}, 1));
    m_spHub->openClassroom("x", true);
    m_spHub->startClassroom("x");
    m_spHub->stopClassroom();
    m_spHub->setDemoActive(true, 0, 0);
    m_spHub->stop();
    m_spHub->setThumbnailSize(1, 1);
    m_spHub->startNetworkDiscovery();
    m_spHub->recordHitEvent("a", "b", "c", 1);
    m_spHub->deleteClassroom("x");
    m_spHub->refreshClassrooms();
    EXPECT_FALSE(m_spHub->IsDemoActive());
    m_spHub->uninit();
    EXPECT_EQ(capture.Count("WARNING", "TeacherClassroomManager: failed to startTeacherManager"), 1u);
    for (const char* pLine : {"TeacherClassroomManager: newClassroom - null classroom manager",
                              "TeacherClassroomManager::updateClassroom - null classroom manager",
                              "TeacherClassroomManager::getClassroomList - null classroom manager",
                              "TeacherClassroomManager::stopClassroom - null feature manager",
                              "TeacherClassroomManager::stopClassroom - null teacher manager",
                              "TeacherClassroomManager::setDemoActive - null feature manager",
                              "TeacherClassroomManager::stop - null feature manager",
                              "TeacherClassroomManager setThumbnailSize - m_spTeacherManager is null",
                              "TeacherClassroomManager::startNetworkDiscovery - null discovery manager",
                              "TeacherClassroomManager::removeStudentFromClassroom - null teacher manager",
                              "TeacherClassroomManager::deleteClassroom - null classroom manager",
                              "TeacherClassroomManager::refreshClassrooms - null classroom manager",
                              "GetOrluneFeature::isDemoActive - null feature manager"}) {
        EXPECT_GE(capture.Count("ERROR", pLine), 1u) << pLine;
    }
    // The classroom stop goes on to the windows (twice: the open's stop first, then the stop).
    EXPECT_EQ(Journal(), (std::vector<std::string>{"live view windows stop", "live view windows stop"}));
    m_spHub.reset();
}

}  // namespace
