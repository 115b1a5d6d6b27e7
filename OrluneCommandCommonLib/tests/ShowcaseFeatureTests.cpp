#include <gtest/gtest.h>

#include "FeatureTestFixture.h"
#include "OrluneFeatureManagerImpl.h"
#include "OrluneFeatureShowcase.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageType.h"

namespace {

using Ids = std::vector<std::string>;

class ShowcaseTest : public FeatureTest {
protected:
    void SetUp() override {
        // B is selected and presents; D is not connected.
        SetClassroom({{kC, false, true, 0x0300000A, 13},
                      {kB, true, true, 0x0200000A, 12},
                      {kD, false, false, 0x0400000A, 14},
                      {kA, false, true, 0x0100000A, 11}});
        m_spShowcase = Make<COrluneFeatureShowcase>(orlune::eFeatureShowcase);
        ASSERT_TRUE(m_spShowcase);
    }

    static std::shared_ptr<COrluneMessageShowcaseStart> StartOf(const CCommandRecord& record) {
        return std::dynamic_pointer_cast<COrluneMessageShowcaseStart>(record.spMessage);
    }

    std::shared_ptr<COrluneFeatureShowcase> m_spShowcase;
};

TEST_F(ShowcaseTest, StartNamesPresenterAndGoesToConnectedStudentsOnly) {
    ASSERT_TRUE(m_spShowcase->Run());
    EXPECT_EQ(m_spShowcase->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarted));
    EXPECT_EQ(m_spShowcase->GetPresenterId(), kB);
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].eType, orlune::eFeatureShowcase);
    EXPECT_EQ(records[0].vecUserIds, (Ids{kA, kB, kC}));
    auto spStart = StartOf(records[0]);
    ASSERT_TRUE(spStart);
    EXPECT_EQ(spStart->m_nIpAddress, 0x0200000Au);
    EXPECT_EQ(spStart->m_nPort, 60003u);
    EXPECT_EQ(spStart->m_eDisplayOption, IDemoData::eWindow);
    EXPECT_EQ(spStart->m_nDemoId, 0u);
    EXPECT_EQ(spStart->m_nSourceMCSId, 12u);
}

TEST_F(ShowcaseTest, PresenterIsTheSelectedStudentWithLowestId) {
    SetClassroom({{kC, true, true, 3, 13}, {kB, true, true, 2, 12}, {kA, false, true, 1, 11}});
    auto spShowcase = Make<COrluneFeatureShowcase>(orlune::eFeatureShowcase);
    ASSERT_TRUE(spShowcase->Run());
    EXPECT_EQ(spShowcase->GetPresenterId(), kB);
    EXPECT_EQ(StartOf(m_spTeacher->Records()[0])->m_nSourceMCSId, 12u);
}

TEST_F(ShowcaseTest, WithoutSelectionTheLowestConnectedIdPresents) {
    SetClassroom({{kC, false, true, 3, 13}, {kA, false, false, 1, 11}, {kB, false, true, 2, 12}});
    auto spShowcase = Make<COrluneFeatureShowcase>(orlune::eFeatureShowcase);
    ASSERT_TRUE(spShowcase->Run());
    EXPECT_EQ(spShowcase->GetPresenterId(), kB);
    EXPECT_EQ(m_spTeacher->Records()[0].vecUserIds, (Ids{kB, kC}));
}

TEST_F(ShowcaseTest, StopGoesToTheAudienceOfTheStartPlusLateStudents) {
    ASSERT_TRUE(m_spShowcase->Run());
    EXPECT_TRUE(m_spShowcase->AddUser(MakeStudent({StudentId(5), false, true})));
    ASSERT_TRUE(m_spShowcase->Stop());
    EXPECT_TRUE(m_spShowcase->GetPresenterId().empty());
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 3u);
    // The late student is sent the same start.
    EXPECT_EQ(records[1].vecUserIds, Ids{StudentId(5)});
    EXPECT_EQ(StartOf(records[1])->m_nSourceMCSId, 12u);
    EXPECT_EQ(records[2].eKind, CCommandRecord::eStop);
    EXPECT_EQ(records[2].vecUserIds, (Ids{kA, kB, kC, StudentId(5)}));
    std::shared_ptr<COrluneMessageBase> spMessage;
    EXPECT_FALSE(m_spShowcase->GetCommandMessage(spMessage));
}

TEST_F(ShowcaseTest, PresenterLeavingStopsTheShowcaseForTheOthers) {
    ASSERT_TRUE(m_spShowcase->Run());
    COrluneLogCapture capture;
    EXPECT_TRUE(m_spShowcase->RemoveUser(kC));  // a viewer: nothing happens
    EXPECT_TRUE(m_spShowcase->RemoveUser(kB));
    ASSERT_TRUE(m_spTeacher->WaitForCount(2));
    // The end of a showcase whose presenter left is an ordinary turn of a
    // lesson, told at INFO: nothing for anyone to look into.
    const char* const pszEnded = "COrluneFeatureShowcase::StopForPresenterLeaving - presenter left, showcase stopped.";
    EXPECT_EQ(capture.Count("INFO", pszEnded), 1u);
    EXPECT_EQ(capture.Count("WARNING", pszEnded), 0u);
    const auto records = m_spTeacher->Records();
    EXPECT_EQ(records[1].eKind, CCommandRecord::eStop);
    EXPECT_EQ(records[1].vecUserIds, Ids{kA});
    EXPECT_EQ(m_spShowcase->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_TRUE(m_spShowcase->GetPresenterId().empty());
    // A new run chooses among the students of the classroom again.
    ASSERT_TRUE(m_spShowcase->Run());
    EXPECT_EQ(m_spTeacher->Records().back().vecUserIds, (Ids{kA, kB, kC}));
}

TEST_F(ShowcaseTest, PresenterDismissedUnderTheTeacherManagersLockStopsWithoutDeadlock) {
    COrluneFeatureManagerImpl manager;
    manager.Initialize(m_spClassroom, m_spTeacher);
    std::shared_ptr<IOrluneFeature> spFeature;
    ASSERT_TRUE(manager.CreateFeature(orlune::eFeatureShowcase, spFeature));
    ASSERT_TRUE(spFeature->Run());
    EXPECT_TRUE(m_spTeacher->DismissFromFeatures(manager, kB));
    ASSERT_TRUE(m_spTeacher->WaitForCount(2));
    EXPECT_EQ(m_spTeacher->Records()[1].eKind, CCommandRecord::eStop);
    EXPECT_EQ(m_spTeacher->Records()[1].vecUserIds, (Ids{kA, kC}));
}

TEST_F(ShowcaseTest, PresenterWithoutMachineInfoHasNoCommand) {
    auto spBare = std::make_shared<COrluneEntityUserImpl>();
    spBare->SetId(kA);
    spBare->SetSelected(true);
    spBare->SetConnected(true);
    m_spClassroom = MakeClassroom({});
    m_spClassroom->AddUser(spBare);
    auto spShowcase = Make<COrluneFeatureShowcase>(orlune::eFeatureShowcase);
    EXPECT_FALSE(spShowcase->Run());
    EXPECT_EQ(spShowcase->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_TRUE(spShowcase->GetPresenterId().empty());
    EXPECT_TRUE(HeldIds(*spShowcase).empty());
    EXPECT_FALSE(m_spTeacher->Records()[0].spMessage);
}

TEST_F(ShowcaseTest, RunRefusals) {
    ASSERT_TRUE(m_spShowcase->Run());
    SetClassroom({{kA, false, false}});
    auto spNobody = Make<COrluneFeatureShowcase>(orlune::eFeatureShowcase);
    COrluneLogCapture log;
    EXPECT_FALSE(m_spShowcase->Run());
    EXPECT_EQ(m_spShowcase->GetPresenterId(), kB);
    EXPECT_FALSE(spNobody->Run());
    EXPECT_EQ(spNobody->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_FALSE(spNobody->Stop());
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureShowcase::Run - feature already running."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureShowcase::Run - setup users failed"), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureShowcase::Stop - feature isn't running."), 1u);
}

}  // namespace
