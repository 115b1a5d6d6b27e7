#include <gtest/gtest.h>

#include "FeatureTestFixture.h"
#include "IOrluneFeatureControl.h"
#include "IOrluneFeatureDemo.h"
#include "OrluneFeatureManagerImpl.h"
#include "OrluneFeatureShowcase.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageType.h"

// Starts that fail (nobody to start on, a teacher core that refuses) and what
// they leave behind, driven through the feature manager as the teacher
// application drives it: get or create, set up, run; joining students handed
// to every held feature; stop through the manager. (Wake-on-LAN is for
// computers that are off: it has its own table of targets.)

namespace {

using Ids = std::vector<std::string>;

struct LessonCase {
    const char* szName;
    orlune::FeatureType eType;
    orlune::MessageType eStart;  // what the start sends
    bool bContinuing;            // runs until stopped; false: sends once
};

const LessonCase kLessonCases[] = {
    {"Demo", orlune::eFeatureDemo, orlune::eDemoStart, true},
    {"Showcase", orlune::eFeatureShowcase, orlune::eShowcaseStart, true},
    {"Attention", orlune::eFeatureBlankScreen, orlune::eBlankScreenImage, true},
    {"WebLock", orlune::eFeatureBlockWeb, orlune::eWebFilterStart, true},
    {"LiveView", orlune::eFeatureLiveView, orlune::eLiveViewStart, true},
    {"PowerCommand", orlune::eFeatureControl, orlune::eControl, false},
};

class FeatureLesson : public FeatureTest, public testing::WithParamInterface<LessonCase> {
protected:
    void SetUp() override {
        // The classroom knows A, whose computer has not joined yet.
        SetClassroom({{kA, false, false, 0x0100000A, 11}});
        m_manager.Initialize(m_spClassroom, m_spTeacher);
    }

    // The teacher's start: the feature the manager holds (or a new one), set
    // up as the application does, then run.
    bool Start() {
        std::shared_ptr<IOrluneFeature> spFeature;
        if (!m_manager.CreateFeature(GetParam().eType, spFeature)) {
            return false;
        }
        if (auto spDemo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(spFeature)) {
            spDemo->Initialize(IDemoData::eFullScreen, 0);
        }
        if (auto spControl = std::dynamic_pointer_cast<IOrluneFeatureControl>(spFeature)) {
            spControl->SetControlType(orlune::eControlRestart);
        }
        return spFeature->Run();
    }

    std::shared_ptr<IOrluneFeature> Held() {
        std::shared_ptr<IOrluneFeature> spFeature;
        m_manager.Get(GetParam().eType, spFeature);
        return spFeature;
    }

    std::uint32_t State() {
        auto spFeature = Held();
        return spFeature ? spFeature->GetRunningState() : static_cast<std::uint32_t>(orlune::eStopped);
    }

    COrluneFeatureManagerImpl m_manager;
};

TEST_P(FeatureLesson, AFailedStartLeavesNothingAndTheNextStartReachesTheStudent) {
    const LessonCase& lesson = GetParam();
    const auto kStopped = static_cast<std::uint32_t>(orlune::eStopped);

    // Nobody has joined: a continuing feature's start fails and nothing of
    // it is left; a one-shot command still goes out, to nobody.
    const std::size_t nEarlier = lesson.bContinuing ? 0u : 1u;
    EXPECT_EQ(Start(), !lesson.bContinuing);
    EXPECT_EQ(State(), kStopped);
    if (auto spFeature = Held()) {
        EXPECT_TRUE(HeldIds(*spFeature).empty());
    }
    ASSERT_EQ(m_spTeacher->Count(), nEarlier);
    if (nEarlier == 1u) {
        EXPECT_TRUE(m_spTeacher->Records()[0].vecUserIds.empty());
    }

    // A joins.
    Student(kA)->SetConnected(true);
    m_manager.AddUser(Student(kA));
    EXPECT_EQ(State(), kStopped) << "the failed start came back to life when A joined";
    EXPECT_EQ(m_spTeacher->Count(), nEarlier);

    // The start reaches A with the feature's start message.
    ASSERT_TRUE(Start());
    auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), nEarlier + 1u);
    EXPECT_EQ(records[nEarlier].eKind, CCommandRecord::eStart);
    EXPECT_EQ(records[nEarlier].vecUserIds, Ids{kA});
    ASSERT_TRUE(records[nEarlier].spMessage);
    EXPECT_EQ(records[nEarlier].spMessage->GetMsgType(), lesson.eStart);
    EXPECT_EQ(State(), static_cast<std::uint32_t>(lesson.bContinuing ? orlune::eStarted : orlune::eStopped));

    // The stop: what the teacher reads is what A is sent.
    EXPECT_TRUE(m_manager.Stop(lesson.eType));
    EXPECT_FALSE(Held());
    records = m_spTeacher->Records();
    if (lesson.bContinuing) {
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].eKind, CCommandRecord::eStop);
        EXPECT_EQ(records[1].vecUserIds, Ids{kA});
    } else {
        EXPECT_EQ(records.size(), nEarlier + 1u) << "a one-shot command has nothing to stop";
    }
}

TEST_P(FeatureLesson, AStartTheTeacherCoreRefusesLeavesNothing) {
    const LessonCase& lesson = GetParam();
    Student(kA)->SetConnected(true);
    m_spTeacher->SetStartResult(false);
    EXPECT_FALSE(Start());
    EXPECT_EQ(State(), static_cast<std::uint32_t>(orlune::eStopped));
    ASSERT_TRUE(Held());
    EXPECT_TRUE(HeldIds(*Held()).empty());
    if (auto spShowcase = std::dynamic_pointer_cast<COrluneFeatureShowcase>(Held())) {
        EXPECT_TRUE(spShowcase->GetPresenterId().empty());
    }

    // Nothing is late-started on a student who joins now.
    const std::size_t nRefused = m_spTeacher->Count();
    m_manager.AddUser(MakeStudent({kB, false, true}));
    EXPECT_EQ(m_spTeacher->Count(), nRefused);

    // Once the core takes it, the start is a start.
    m_spTeacher->SetStartResult(true);
    ASSERT_TRUE(Start());
    const auto records = m_spTeacher->Records();
    ASSERT_TRUE(records.back().spMessage);
    EXPECT_EQ(records.back().spMessage->GetMsgType(), lesson.eStart);
    EXPECT_EQ(State(), static_cast<std::uint32_t>(lesson.bContinuing ? orlune::eStarted : orlune::eStopped));
}

INSTANTIATE_TEST_SUITE_P(Features, FeatureLesson, testing::ValuesIn(kLessonCases),
                         [](const auto& info) { return std::string(info.param.szName); });

class DemoLesson : public FeatureTest {
protected:
    void SetUp() override {
        SetClassroom({{kA, false, true}});
        m_manager.Initialize(m_spClassroom, m_spTeacher);
        std::shared_ptr<IOrluneFeature> spFeature;
        ASSERT_TRUE(m_manager.CreateFeature(orlune::eFeatureDemo, spFeature));
        m_spDemo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(spFeature);
        ASSERT_TRUE(m_spDemo);
    }

    bool Run(IDemoData::eDisplayOption eOption) {
        m_spDemo->Initialize(eOption, 0);
        return m_spDemo->Run();
    }

    orlune::MessageType LastSent() {
        const auto records = m_spTeacher->Records();
        return records.empty() || !records.back().spMessage ? static_cast<orlune::MessageType>(0)
                                                            : records.back().spMessage->GetMsgType();
    }

    IDemoData::eDisplayOption Option() {
        IDemoData::eDisplayOption eOption = IDemoData::eFullScreen;
        m_spDemo->GetDisplayOption(eOption);
        return eOption;
    }

    COrluneFeatureManagerImpl m_manager;
    std::shared_ptr<IOrluneFeatureDemo> m_spDemo;
};

TEST_F(DemoLesson, ASwitchTheCoreRefusesKeepsTheDemoAsTheStudentsSeeIt) {
    ASSERT_TRUE(Run(IDemoData::eWindow));
    m_spTeacher->SetStartResult(false);
    EXPECT_FALSE(Run(IDemoData::eFullScreen));
    EXPECT_EQ(LastSent(), orlune::eDemoSetPreferences);
    EXPECT_EQ(m_spDemo->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarted));
    EXPECT_EQ(Option(), IDemoData::eWindow) << "the teacher reads an option the students do not show";
    // A student who joins gets the demo as the others see it.
    m_spTeacher->SetStartResult(true);
    m_manager.AddUser(MakeStudent({kB, false, true}));
    auto spStart = std::dynamic_pointer_cast<COrluneMessageDemoStart>(m_spTeacher->Records().back().spMessage);
    ASSERT_TRUE(spStart);
    EXPECT_EQ(spStart->m_nDisplayOption, static_cast<std::uint16_t>(IDemoData::eWindow));
}

TEST_F(DemoLesson, ADemoWhoseStudentsAllLeftStartsAgainWithAStart) {
    ASSERT_TRUE(Run(IDemoData::eWindow));
    // A change is pending when the last student leaves.
    m_spDemo->Initialize(IDemoData::eFullScreen, 0);
    m_manager.RemoveUser(kA);
    ASSERT_EQ(m_spDemo->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    m_manager.AddUser(Student(kA));
    ASSERT_TRUE(Run(IDemoData::eFullScreen));
    EXPECT_EQ(LastSent(), orlune::eDemoStart) << "a student who shows no demo was sent a change of its option";
    EXPECT_EQ(m_spTeacher->Records().back().vecUserIds, Ids{kA});
}

}  // namespace
