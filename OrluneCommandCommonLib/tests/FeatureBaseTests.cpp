#include <gtest/gtest.h>

#include "FeatureTestFixture.h"
#include "OrluneLogCapture.h"

namespace {

using Ids = std::vector<std::string>;

struct SetupCase {
    const char* szName;
    std::vector<CTestStudent> vecStudents;
    Ids vecExpected;  // empty: SetupUsers fails with "no users added to feature."
};

// Students are given out of id order on purpose: the feature lists by id.
const SetupCase kSetupCases[] = {
    {"SelectedConnectedOnly", {{kC, true, true}, {kA, true, false}, {kB, false, true}}, {kC}},
    {"NoSelectionTakesEveryConnected",
     {{kD, false, true}, {kB, false, false}, {kC, false, true}, {kA, false, true}},
     {kA, kC, kD}},
    {"SeveralSelectedInIdOrder", {{kD, true, true}, {kB, true, true}, {kA, false, true}}, {kB, kD}},
    {"AllSelectedDisconnectedDoesNotFallBack", {{kA, true, false}, {kB, false, true}, {kC, false, true}}, {}},
    {"NobodyConnected", {{kA, false, false}, {kB, false, false}}, {}},
    {"EmptyClassroom", {}, {}},
};

class SetupUsersTable : public FeatureTest, public testing::WithParamInterface<SetupCase> {};

TEST_P(SetupUsersTable, ChoosesConnectedSelectionOrEveryConnectedInIdOrder) {
    const SetupCase& testCase = GetParam();
    SetClassroom(testCase.vecStudents);
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    COrluneLogCapture log;
    COrluneFeatureBase::UserList vecUsers;
    const bool bResult = spFeature->SetupUsers(vecUsers);
    EXPECT_EQ(bResult, !testCase.vecExpected.empty());
    EXPECT_EQ(IdsOf(vecUsers), testCase.vecExpected);
    EXPECT_EQ(HeldIds(*spFeature), testCase.vecExpected);
    if (bResult) {
        EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarting));
        EXPECT_TRUE(log.Records().empty());
    } else {
        EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
        EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBase::SetupUsers - no users added to feature."), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, SetupUsersTable, testing::ValuesIn(kSetupCases),
                         [](const auto& info) { return std::string(info.param.szName); });

TEST_F(FeatureTest, SetupUsersKeepsStudentsHeldBefore) {
    SetClassroom({{kA, false, true}, {kB, true, true}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    spFeature->AddUser(Student(kA));
    COrluneFeatureBase::UserList vecUsers{Student(kB)};  // emptied first
    ASSERT_TRUE(spFeature->SetupUsers(vecUsers));
    EXPECT_EQ(IdsOf(vecUsers), (Ids{kA, kB}));
}

TEST_F(FeatureTest, SetupUsersWithoutClassroomOrFailingQuery) {
    auto spFeature = COrluneFeatureFactory::Create(orlune::eFeatureBlockWeb, m_spTeacher, nullptr);
    auto spBase = std::dynamic_pointer_cast<COrluneFeatureBase>(spFeature);
    SetClassroom({{kA, true, true}});
    m_spClassroom->m_bFailQueries = true;
    auto spFailing = Make(orlune::eFeatureBlockWeb);

    COrluneLogCapture log;
    COrluneFeatureBase::UserList vecUsers;
    EXPECT_FALSE(spBase->SetupUsers(vecUsers));
    EXPECT_FALSE(spFailing->SetupUsers(vecUsers));
    EXPECT_EQ(spBase->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_EQ(spFailing->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBase::SetupUsers - null classroom object."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBase::SetupUsers - failed to get classroom users."), 1u);
}

TEST_F(FeatureTest, NewFeatureIsStoppedOfItsKindAndEmpty) {
    const std::pair<orlune::FeatureType, std::uint32_t> kinds[] = {
        {orlune::eFeatureDemo, 1},      {orlune::eFeatureShowcase, 2}, {orlune::eFeatureBlankScreen, 5},
        {orlune::eFeatureBlockWeb, 6},  {orlune::eFeatureLiveView, 9}, {orlune::eFeatureControl, 10},
        {orlune::eFeatureWakeOnLAN, 11}};
    for (const auto& [eType, nValue] : kinds) {
        auto spFeature = Make(eType);
        ASSERT_TRUE(spFeature) << nValue;
        EXPECT_EQ(static_cast<std::uint32_t>(spFeature->GetType()), nValue);
        EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
        COrluneFeatureBase::UserList vecUsers;
        EXPECT_FALSE(spFeature->GetUsers(vecUsers));
        EXPECT_TRUE(vecUsers.empty());
    }
}

TEST_F(FeatureTest, AddUserSkipsDisconnectedDuplicatesAndNullWithoutFailing) {
    SetClassroom({{kA, false, true}, {kB, false, false}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    COrluneLogCapture log;
    EXPECT_TRUE(spFeature->AddUser(Student(kA)));
    EXPECT_TRUE(spFeature->AddUser(Student(kA)));
    EXPECT_TRUE(spFeature->AddUser(Student(kB)));
    EXPECT_TRUE(spFeature->AddUser(nullptr));
    EXPECT_EQ(HeldIds(*spFeature), Ids{kA});
    EXPECT_EQ(log.Count("WARNING", "COrluneFeatureBase::internalAddUsers - invalid object."), 1u);
    // Not running: no hook, so nothing reaches the teacher manager.
    EXPECT_EQ(m_spTeacher->Count(), 0u);
}

TEST_F(FeatureTest, StudentsAddedWhileStartingAreHeldForTheStartWithoutTheHook) {
    SetClassroom({{kA, true, true}, {kB, false, true}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    COrluneFeatureBase::UserList vecUsers;
    ASSERT_TRUE(spFeature->SetupUsers(vecUsers));
    ASSERT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarting));
    COrluneLogCapture log;
    EXPECT_TRUE(spFeature->AddUser(Student(kB)));
    EXPECT_EQ(HeldIds(*spFeature), (Ids{kA, kB}));
    // The start still to come reaches them; nothing goes out before it.
    EXPECT_EQ(m_spTeacher->Count(), 0u);
    EXPECT_TRUE(log.Records().empty());
    EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarting));
}

TEST_F(FeatureTest, GetUsersAppendsAfterExistingEntries) {
    SetClassroom({{kB, false, true}, {kA, false, true}});
    auto spFeature = Make(orlune::eFeatureLiveView);
    COrluneFeatureBase::UserList vecUsers{Student(kB)};
    EXPECT_TRUE(spFeature->GetUsers(vecUsers));  // true although the feature holds none
    spFeature->AddUsers({Student(kB), Student(kA)});
    spFeature->GetUsers(vecUsers);
    EXPECT_EQ(IdsOf(vecUsers), (Ids{kB, kA, kB}));
}

TEST_F(FeatureTest, GetUserAndRemoveUserRefusals) {
    SetClassroom({{kA, false, true}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    spFeature->AddUser(Student(kA));
    COrluneLogCapture log;
    std::shared_ptr<IOrluneEntity> spEntity;
    EXPECT_FALSE(spFeature->GetUser(kB, spEntity));
    EXPECT_FALSE(spEntity);
    EXPECT_FALSE(spFeature->GetUser("", spEntity));
    ASSERT_TRUE(spFeature->GetUser(kA, spEntity));
    EXPECT_EQ(spEntity->GetId(), kA);
    EXPECT_FALSE(spFeature->RemoveUser(std::shared_ptr<IOrluneEntityUser>()));
    EXPECT_FALSE(spFeature->RemoveUser(std::string()));
    EXPECT_FALSE(spFeature->RemoveUser(kB));
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBase::GetUser - invalid GUID parameter."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBase::RemoveUser - invalid parameter."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBase::RemoveUser - invalid GUID parameter."), 1u);
    EXPECT_EQ(log.Count("WARNING", "COrluneFeatureBase::RemoveUser - entity not found."), 1u);
}

TEST_F(FeatureTest, RemovingLastStudentStopsWithoutStopMessage) {
    SetClassroom({{kA, false, true}, {kB, false, true}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    ASSERT_TRUE(spFeature->Run());
    ASSERT_EQ(m_spTeacher->Count(), 1u);

    EXPECT_TRUE(spFeature->RemoveUser(Student(kA)));
    EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarted));
    EXPECT_TRUE(spFeature->RemoveUser(kB));
    EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_EQ(m_spTeacher->Count(), 1u);

    COrluneLogCapture log;
    EXPECT_FALSE(spFeature->Stop());
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBlockWeb::Stop - feature isn't running."), 1u);
    EXPECT_EQ(m_spTeacher->Count(), 1u);
}

TEST_F(FeatureTest, RemoveAllUsersKeepsRunningState) {
    SetClassroom({{kA, false, true}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    ASSERT_TRUE(spFeature->Run());
    EXPECT_TRUE(spFeature->RemoveAllUsers());
    EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarted));
    EXPECT_TRUE(HeldIds(*spFeature).empty());
}

TEST_F(FeatureTest, StartCommandRefusedUnlessStartedOrWithoutTeacherManager) {
    SetClassroom({{kA, false, true}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    COrluneFeatureBase::UserList vecUsers;
    ASSERT_TRUE(spFeature->SetupUsers(vecUsers));  // Starting

    auto spOrphan = std::dynamic_pointer_cast<COrluneFeatureBase>(
        COrluneFeatureFactory::Create(orlune::eFeatureBlockWeb, nullptr, m_spClassroom));
    spOrphan->SetStarted();

    COrluneLogCapture log;
    EXPECT_FALSE(spFeature->StartCommand(spFeature, vecUsers));
    EXPECT_FALSE(spOrphan->StartCommand(spOrphan, vecUsers));
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBase::StartCommand - feature isn't running."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBase::StartCommand - teacher manager object is invalid."), 1u);
    EXPECT_EQ(m_spTeacher->Count(), 0u);
}

}  // namespace
