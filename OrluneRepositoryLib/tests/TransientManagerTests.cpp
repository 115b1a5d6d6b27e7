#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "IOrluneEntityTimestamp.h"
#include "OrluneLogCapture.h"
#include "OrluneStorage.h"
#include "RepositoryClassroomLocal.h"
#include "RepositoryTransientManager.h"
#include "TestEntities.h"

namespace {

using ClassroomPtr = std::shared_ptr<IOrluneEntityClassroom>;
using ClassroomList = std::vector<ClassroomPtr>;

ClassroomPtr MakeClassroom(const std::string& strId, bool bOpenEnrollment = false, bool bConnected = false) {
    auto spClassroom = std::make_shared<CRepositoryClassroomTransient>();
    spClassroom->SetId(strId);
    spClassroom->SetOpenEnrollment(bOpenEnrollment);
    spClassroom->SetConnected(bConnected);
    return spClassroom;
}

std::string ConcatenatedIds(const ClassroomList& vecClassrooms) {
    std::string strIds;
    for (const auto& spClassroom : vecClassrooms) {
        strIds += spClassroom->GetId();
    }
    return strIds;
}

TEST(TransientManager, NewManagerIsEmptyAndHasNoStore) {
    CRepositoryTransientManager manager;
    ClassroomList vecClassrooms;
    for (std::uint32_t nFilter : {0u, 1u, 2u, 3u, 4u, 7u}) {
        EXPECT_TRUE(manager.GetClassrooms(static_cast<IOrluneClassroomManager::Filter>(nFilter), vecClassrooms));
    }
    EXPECT_TRUE(vecClassrooms.empty());

    auto spBefore = MakeClassroom("before");
    ClassroomPtr spOut = spBefore;
    EXPECT_FALSE(manager.GetConnectedClassroom(spOut));
    EXPECT_EQ(spOut, spBefore);

    EXPECT_FALSE(manager.InitializeStorage(u"/tmp/a", u"/tmp/b", orlune::eStorageXml));
    EXPECT_FALSE(manager.RefreshStorage());
    EXPECT_FALSE(manager.UpdateClassroom(spBefore));
}

TEST(TransientManager, CreatedObjectsHaveTheTransientSidesAndAreNotStored) {
    CRepositoryTransientManager manager;
    ClassroomPtr spClassroom;
    ASSERT_TRUE(manager.CreateClassroom(spClassroom));
    ASSERT_TRUE(spClassroom);
    EXPECT_EQ(spClassroom->GetType(), orlune::eClassroomManagerTransient);
    EXPECT_TRUE(spClassroom->GetCode().empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom));
    auto spStamp = std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spClassroom);
    ASSERT_TRUE(spStamp);
    EXPECT_GE(spStamp->GetDuration(), 0);
    EXPECT_LT(spStamp->GetDuration(), 1000);

    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(manager.CreateUser(spUser));
    ASSERT_TRUE(spUser);
    EXPECT_TRUE(std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser));
    EXPECT_FALSE(std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spUser));

    ClassroomPtr spFound;
    EXPECT_FALSE(manager.GetClassroom(spClassroom->GetId(), spFound));
    ASSERT_TRUE(manager.AddClassroom(spClassroom));
    ASSERT_TRUE(manager.GetClassroom(spClassroom->GetId(), spFound));
    EXPECT_EQ(spFound, spClassroom);
}

TEST(TransientManager, EmptyPointerIsRefused) {
    CRepositoryTransientManager manager;
    COrluneLogCapture log;
    EXPECT_FALSE(manager.AddClassroom(nullptr));
    EXPECT_FALSE(manager.RemoveClassroom(ClassroomPtr()));
    EXPECT_EQ(log.Count("ERROR", "CRepositoryTransientManager::AddClassroom - invalid parameter type."), 1u);
    EXPECT_EQ(log.Count("ERROR", "CRepositoryTransientManager::RemoveClassroom - invalid parameter."), 1u);
}

TEST(TransientManager, AddingTheStoredObjectAgainSucceedsWithoutChange) {
    CRepositoryTransientManager manager;
    auto spClassroom = MakeClassroom("C1");
    ASSERT_TRUE(manager.AddClassroom(spClassroom));

    COrluneLogCapture log;
    EXPECT_TRUE(manager.AddClassroom(spClassroom));
    EXPECT_EQ(log.Count("DEBUG", "CRepositoryTransientManager::AddToStorage - classroom allready added."), 1u);

    ClassroomList vecAll;
    manager.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecAll);
    EXPECT_EQ(vecAll.size(), 1u);
}

TEST(TransientManager, AnotherObjectUnderAStoredIdIsRefusedAndTheFirstStays) {
    CRepositoryTransientManager manager;
    auto spFirst = MakeClassroom("C1");
    auto spSecond = MakeClassroom("C1");
    ASSERT_TRUE(manager.AddClassroom(spFirst));

    COrluneLogCapture log;
    EXPECT_FALSE(manager.AddClassroom(spSecond));
    EXPECT_EQ(log.Count("WARNING", "CRepositoryTransientManager::AddToStorage - classroom allready added."), 1u);

    ClassroomPtr spFound;
    ASSERT_TRUE(manager.GetClassroom("C1", spFound));
    EXPECT_EQ(spFound, spFirst);
    spSecond->SetConnected(true);
    EXPECT_FALSE(manager.GetConnectedClassroom(spFound));
}

TEST(TransientManager, ClassroomWithEmptyIdIsNotStored) {
    CRepositoryTransientManager manager;
    auto spClassroom = MakeClassroom("", false, true);

    COrluneLogCapture log;
    EXPECT_FALSE(manager.AddClassroom(spClassroom));
    EXPECT_EQ(log.Count("ERROR", "CRepositoryTransientManager::AddToStorage - invalid GUID parameter."), 1u);

    ClassroomList vecAll;
    manager.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecAll);
    EXPECT_TRUE(vecAll.empty());
    ClassroomPtr spFound;
    EXPECT_FALSE(manager.GetConnectedClassroom(spFound));
}

struct IdRefusalCase {
    const char* szId;
    const char* szRemoveSeverity;
    const char* szRemoveLog;
    bool bGetLogs;
};

class TransientManagerIdRefusals : public testing::TestWithParam<IdRefusalCase> {};

TEST_P(TransientManagerIdRefusals, LookupAndRemovalRefuseAndKeepTheStore) {
    CRepositoryTransientManager manager;
    ASSERT_TRUE(manager.AddClassroom(MakeClassroom("c1")));
    auto spBefore = MakeClassroom("before");
    ClassroomPtr spOut = spBefore;

    COrluneLogCapture log;
    EXPECT_FALSE(manager.GetClassroom(GetParam().szId, spOut));
    EXPECT_FALSE(manager.RemoveClassroom(std::string(GetParam().szId)));
    EXPECT_EQ(spOut, spBefore);
    EXPECT_EQ(log.Count(GetParam().szRemoveSeverity,
                        std::string("CRepositoryTransientManager::RemoveFromStorage - ") + GetParam().szRemoveLog),
              1u);
    EXPECT_EQ(log.Count("ERROR", "CRepositoryTransientManager::GetClassroom - invalid GUID parameter."),
              GetParam().bGetLogs ? 1u : 0u);

    ClassroomList vecAll;
    manager.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecAll);
    EXPECT_EQ(ConcatenatedIds(vecAll), "c1");
}

INSTANTIATE_TEST_SUITE_P(TransientManager, TransientManagerIdRefusals,
                         testing::Values(IdRefusalCase{"", "ERROR", "invalid GUID parameter.", true},
                                         IdRefusalCase{"unknown", "WARNING", "classroom not found.", false},
                                         IdRefusalCase{"C1", "WARNING", "classroom not found.", false}));

TEST(TransientManager, RemovingTwiceSucceedsOnceAndDropsOnlyTheManagersShare) {
    CRepositoryTransientManager manager;
    auto spClassroom = MakeClassroom("C1");
    ASSERT_TRUE(manager.AddClassroom(spClassroom));
    EXPECT_TRUE(manager.RemoveClassroom(spClassroom));
    EXPECT_FALSE(manager.RemoveClassroom(std::string("C1")));
    EXPECT_EQ(spClassroom->GetId(), "C1");
    EXPECT_EQ(spClassroom.use_count(), 1);
}

TEST(TransientManager, ConnectedClassroomIsTheFirstConnectedInIdOrder) {
    CRepositoryTransientManager manager;
    auto spB = MakeClassroom("b", false, true);
    auto spUpperZ = MakeClassroom("Z", false, false);
    auto spA = MakeClassroom("a", false, false);
    auto spUpperB = MakeClassroom("B", false, true);
    for (const auto& sp : {spB, spUpperZ, spA, spUpperB}) {
        ASSERT_TRUE(manager.AddClassroom(sp));
    }

    ClassroomPtr spFound;
    ASSERT_TRUE(manager.GetConnectedClassroom(spFound));
    EXPECT_EQ(spFound, spUpperB);  // "B" sorts before "a" and "b" byte-wise

    spUpperB->SetConnected(false);
    ASSERT_TRUE(manager.GetConnectedClassroom(spFound));
    EXPECT_EQ(spFound, spB);
}

struct ClassroomFilterCase {
    std::uint32_t nFilter;
    const char* szExpectedIds;
};

class TransientManagerFilterTable : public testing::TestWithParam<ClassroomFilterCase> {};

TEST_P(TransientManagerFilterTable, AppendsPassingClassroomsInIdOrderWithoutClearing) {
    CRepositoryTransientManager manager;
    // (open enrolment, connected): A none, B connected, C open, D both.
    ASSERT_TRUE(manager.AddClassroom(MakeClassroom("D", true, true)));
    ASSERT_TRUE(manager.AddClassroom(MakeClassroom("B", false, true)));
    ASSERT_TRUE(manager.AddClassroom(MakeClassroom("A", false, false)));
    ASSERT_TRUE(manager.AddClassroom(MakeClassroom("C", true, false)));

    const auto eFilter = static_cast<IOrluneClassroomManager::Filter>(GetParam().nFilter);
    ClassroomList vecClassrooms{MakeClassroom("earlier")};
    ASSERT_TRUE(manager.GetClassrooms(eFilter, vecClassrooms));
    ASSERT_TRUE(manager.GetClassrooms(eFilter, vecClassrooms));

    const std::string strExpected = GetParam().szExpectedIds;
    EXPECT_EQ(ConcatenatedIds(vecClassrooms), "earlier" + strExpected + strExpected);
}

INSTANTIATE_TEST_SUITE_P(TransientManager, TransientManagerFilterTable,
                         testing::Values(ClassroomFilterCase{0, "ABCD"}, ClassroomFilterCase{1, "CD"},
                                         ClassroomFilterCase{2, "AB"}, ClassroomFilterCase{3, "BD"},
                                         ClassroomFilterCase{4, "AC"}, ClassroomFilterCase{5, "ABCD"},
                                         ClassroomFilterCase{7, "ABCD"}, ClassroomFilterCase{0xFFFFFFFFu, "ABCD"}));

TEST(TransientManager, ChangesThroughHandedOutPointersAreSeenByTheStore) {
    CRepositoryTransientManager manager;
    ClassroomPtr spCreated;
    ASSERT_TRUE(manager.CreateClassroom(spCreated));
    ASSERT_TRUE(manager.AddClassroom(spCreated));

    ClassroomPtr spFound;
    ASSERT_TRUE(manager.GetClassroom(spCreated->GetId(), spFound));
    spFound->SetConnected(true);
    spFound->SetOpenEnrollment(true);

    ClassroomList vecConnected;
    manager.GetClassrooms(IOrluneClassroomManager::eFilterConnected, vecConnected);
    ASSERT_EQ(vecConnected.size(), 1u);
    EXPECT_EQ(vecConnected[0], spCreated);
}

// The student core drops a classroom once its age exceeds a limit; the
// age it reads is whole milliseconds, truncated.
TEST(TransientManager, AgeingReadsTruncatedMillisecondsOfEachClassroom) {
    CRepositoryTransientManager manager;
    auto spFresh = std::make_shared<CSteppedClassroom>();
    auto spStale = std::make_shared<CSteppedClassroom>();
    spFresh->SetId("fresh");
    spStale->SetId("stale");
    ASSERT_TRUE(manager.AddClassroom(spFresh));
    ASSERT_TRUE(manager.AddClassroom(spStale));
    spFresh->Advance(std::chrono::microseconds(1999));
    spStale->Advance(std::chrono::microseconds(2000));

    const orlune::q_int64 nLimitMilliseconds = 1;
    ClassroomList vecAll;
    ASSERT_TRUE(manager.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecAll));
    for (const auto& spClassroom : vecAll) {
        auto spStamp = std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spClassroom);
        ASSERT_TRUE(spStamp);
        if (spStamp->GetDuration() > nLimitMilliseconds) {
            EXPECT_TRUE(manager.RemoveClassroom(spClassroom));
        }
    }

    ClassroomList vecLeft;
    manager.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecLeft);
    EXPECT_EQ(ConcatenatedIds(vecLeft), "fresh");

    // A new announcement restarts the age.
    spFresh->Advance(std::chrono::seconds(10));
    spFresh->RefreshDuration();
    EXPECT_EQ(spFresh->GetDuration(), 0);
}

TEST(TransientManager, ItsRecordsCannotBeSaved) {
    CRepositoryTransientManager manager;
    std::shared_ptr<IOrluneEntityUser> spUser;
    ASSERT_TRUE(manager.CreateUser(spUser));
    EXPECT_FALSE(std::dynamic_pointer_cast<IOrluneSerializable>(spUser));
    ClassroomPtr spClassroom;
    ASSERT_TRUE(manager.CreateClassroom(spClassroom));
    EXPECT_FALSE(std::dynamic_pointer_cast<IOrluneSerializable>(spClassroom));
}

TEST(TransientManager, AcceptsAPersistedClassroomWhichKeepsItsKind) {
    CRepositoryTransientManager manager;
    auto spPersisted = std::make_shared<CRepositoryClassroomLocal>();
    ASSERT_TRUE(manager.AddClassroom(spPersisted));
    ClassroomPtr spFound;
    ASSERT_TRUE(manager.GetClassroom(spPersisted->GetId(), spFound));
    EXPECT_EQ(spFound, spPersisted);
    EXPECT_EQ(spFound->GetType(), orlune::eClassroomManagerPersisted);
}

}  // namespace
