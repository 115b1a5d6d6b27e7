#include <gtest/gtest.h>

#include "FeatureTestFixture.h"
#include "IOrluneFeatureDemo.h"
#include "OrluneFeatureManagerImpl.h"
#include "OrluneLogCapture.h"

namespace {

using Ids = std::vector<std::string>;

class FeatureManagerTest : public FeatureTest {
protected:
    void SetUp() override {
        SetClassroom({{kA, false, true}, {kB, false, true}});
        m_spManager->Initialize(m_spClassroom, m_spTeacher);
    }

    std::shared_ptr<IOrluneFeature> Create(orlune::FeatureType eType) {
        std::shared_ptr<IOrluneFeature> spFeature;
        EXPECT_TRUE(m_spManager->CreateFeature(eType, spFeature));
        return spFeature;
    }

    std::shared_ptr<COrluneFeatureManagerImpl> m_spManager = std::make_shared<COrluneFeatureManagerImpl>();
};

TEST_F(FeatureManagerTest, CreateFeatureGivesTheHeldObject) {
    auto spFirst = Create(orlune::eFeatureBlockWeb);
    auto spSecond = Create(orlune::eFeatureBlockWeb);
    EXPECT_EQ(spFirst, spSecond);
    std::shared_ptr<IOrluneFeature> spGot;
    EXPECT_TRUE(m_spManager->Get(orlune::eFeatureBlockWeb, spGot));
    EXPECT_EQ(spGot, spFirst);
}

TEST_F(FeatureManagerTest, CreateFeatureRefusesValuesThatNameNoFeature) {
    for (std::uint32_t nType : {0u, 3u, 4u, 7u, 8u, 12u}) {
        COrluneLogCapture log;
        std::shared_ptr<IOrluneFeature> spFeature = Make(orlune::eFeatureLiveView);
        const auto spBefore = spFeature;
        EXPECT_FALSE(m_spManager->CreateFeature(static_cast<orlune::FeatureType>(nType), spFeature)) << nType;
        EXPECT_EQ(spFeature, spBefore) << nType;
        EXPECT_FALSE(m_spManager->Get(static_cast<orlune::FeatureType>(nType), spFeature)) << nType;
        EXPECT_EQ(log.Count("ERROR", "COrluneFeatureManagerImpl::CreateFeature - can't create feature object."), 1u)
            << nType;
    }
}

TEST_F(FeatureManagerTest, GetOfAbsentTypeIsQuiet) {
    COrluneLogCapture log;
    std::shared_ptr<IOrluneFeature> spFeature;
    EXPECT_FALSE(m_spManager->Get(orlune::eFeatureDemo, spFeature));
    EXPECT_FALSE(spFeature);
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(FeatureManagerTest, StopAllStopsInAscendingTypeOrderAndEmpties) {
    EXPECT_TRUE(m_spManager->StopAll());  // empty manager
    auto spWeb = Create(orlune::eFeatureBlockWeb);
    auto spDemo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(Create(orlune::eFeatureDemo));
    auto spBlank = Create(orlune::eFeatureBlankScreen);
    ASSERT_TRUE(spWeb->Run());
    spDemo->Initialize(IDemoData::eWindow, 0);
    ASSERT_TRUE(spDemo->Run());
    ASSERT_TRUE(spBlank->Run());
    const std::size_t nStarts = m_spTeacher->Count();

    EXPECT_TRUE(m_spManager->StopAll());
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), nStarts + 3);
    EXPECT_EQ(records[nStarts].eType, orlune::eFeatureDemo);
    EXPECT_EQ(records[nStarts + 1].eType, orlune::eFeatureBlankScreen);
    EXPECT_EQ(records[nStarts + 2].eType, orlune::eFeatureBlockWeb);
    for (std::size_t n = nStarts; n < records.size(); ++n) {
        EXPECT_EQ(records[n].eKind, CCommandRecord::eStop);
        EXPECT_EQ(records[n].vecUserIds, (Ids{kA, kB}));  // read before the students are forgotten
    }
    EXPECT_TRUE(HeldIds(*spWeb).empty());
    std::shared_ptr<IOrluneFeature> spFeature;
    EXPECT_FALSE(m_spManager->Get(orlune::eFeatureDemo, spFeature));
}

TEST_F(FeatureManagerTest, StopDropsTheFeatureAndRefusesAnAbsentType) {
    auto spNeverRun = Create(orlune::eFeatureLiveView);
    COrluneLogCapture log;
    EXPECT_FALSE(m_spManager->Stop(orlune::eFeatureDemo));
    EXPECT_TRUE(m_spManager->Stop(orlune::eFeatureLiveView));
    std::shared_ptr<IOrluneFeature> spFeature;
    EXPECT_FALSE(m_spManager->Get(orlune::eFeatureLiveView, spFeature));
    auto spFresh = Create(orlune::eFeatureLiveView);
    EXPECT_NE(spFresh, spNeverRun);
    EXPECT_EQ(spFresh->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_EQ(log.Count("WARNING", "COrluneFeatureManagerImpl::Stop - feature already stopped."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureLiveView::Stop - feature isn't running."), 1u);
}

TEST_F(FeatureManagerTest, AddUserReachesEveryFeatureAndLateStarts) {
    auto spWeb = Create(orlune::eFeatureBlockWeb);
    auto spLive = Create(orlune::eFeatureLiveView);
    ASSERT_TRUE(spWeb->Run());
    auto spLate = MakeStudent({kC, false, true});
    EXPECT_TRUE(m_spManager->AddUser(spLate));
    EXPECT_TRUE(m_spManager->AddUser(spLate));
    EXPECT_EQ(HeldIds(*spLive), Ids{kC});
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].vecUserIds, Ids{kC});
    EXPECT_TRUE(records[2].vecUserIds.empty());
}

TEST_F(FeatureManagerTest, RemoveUserReachesEveryFeature) {
    auto spWeb = Create(orlune::eFeatureBlockWeb);
    auto spLive = Create(orlune::eFeatureLiveView);
    ASSERT_TRUE(spWeb->Run());
    ASSERT_TRUE(spLive->Run());
    COrluneLogCapture log;
    EXPECT_TRUE(m_spManager->RemoveUser(StudentId(9)));
    EXPECT_FALSE(m_spManager->RemoveUser(std::shared_ptr<IOrluneEntityUser>()));
    EXPECT_EQ(log.Count("WARNING", "COrluneFeatureBase::RemoveUser - entity not found."), 2u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureManagerImpl::RemoveUser - invalid parameter."), 1u);
    EXPECT_TRUE(m_spManager->RemoveUser(Student(kA)));
    EXPECT_TRUE(m_spManager->RemoveUser(kB));
    // Emptied features stay held, Stopped, and are dropped by Stop.
    EXPECT_EQ(spWeb->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    std::shared_ptr<IOrluneFeature> spFeature;
    EXPECT_TRUE(m_spManager->Get(orlune::eFeatureBlockWeb, spFeature));
    EXPECT_TRUE(m_spManager->Stop(orlune::eFeatureBlockWeb));
    EXPECT_EQ(m_spTeacher->Count(), 2u);  // the two starts only
}

TEST_F(FeatureManagerTest, FeaturesKeepTheReferencesTheyWereMadeWith) {
    auto spOld = Create(orlune::eFeatureBlockWeb);
    auto spOtherClassroom = MakeClassroom({{kC, false, true}});
    EXPECT_TRUE(m_spManager->Initialize(spOtherClassroom, m_spTeacher));
    ASSERT_TRUE(Create(orlune::eFeatureBlockWeb)->Run());
    EXPECT_EQ(m_spTeacher->Records()[0].vecUserIds, (Ids{kA, kB}));
    m_spManager->Stop(orlune::eFeatureBlockWeb);
    ASSERT_TRUE(Create(orlune::eFeatureBlockWeb)->Run());
    EXPECT_EQ(m_spTeacher->Records().back().vecUserIds, Ids{kC});
}

TEST_F(FeatureManagerTest, FeatureMadeBeforeInitializeCannotRun) {
    auto spManager = std::make_shared<COrluneFeatureManagerImpl>();
    std::shared_ptr<IOrluneFeature> spFeature;
    ASSERT_TRUE(spManager->CreateFeature(orlune::eFeatureBlockWeb, spFeature));
    COrluneLogCapture log;
    EXPECT_FALSE(spFeature->Run());
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBlockWeb::Run - teacher manager object is invalid."), 1u);
}

}  // namespace
