#include <gtest/gtest.h>

#include <memory>

#include "OrluneClassroomManagerFactory.h"
#include "OrluneLogCapture.h"
#include "RepositoryLocalStorageManager.h"
#include "RepositoryTransientManager.h"

namespace {

TEST(ClassroomManagerFactory, PersistedForZeroEachCallANewManager) {
    auto spFirst = COrluneClassroomManagerFactory::Create(orlune::eClassroomManagerPersisted);
    auto spSecond = COrluneClassroomManagerFactory::Create(static_cast<orlune::ClassroomManagerType>(0));
    ASSERT_TRUE(spFirst);
    ASSERT_TRUE(spSecond);
    EXPECT_NE(spFirst, spSecond);
    EXPECT_TRUE(std::dynamic_pointer_cast<CRepositoryLocalStorageManager>(spFirst));
    EXPECT_TRUE(std::dynamic_pointer_cast<CRepositoryLocalStorageManager>(spSecond));

    // Only made, not initialised: it holds nothing yet.
    std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecClassrooms;
    EXPECT_TRUE(spFirst->GetClassrooms(IOrluneClassroomManager::eFilterAll, vecClassrooms));
    EXPECT_TRUE(vecClassrooms.empty());
}

TEST(ClassroomManagerFactory, TransientForOne) {
    auto spManager = COrluneClassroomManagerFactory::Create(static_cast<orlune::ClassroomManagerType>(1));
    ASSERT_TRUE(spManager);
    EXPECT_TRUE(std::dynamic_pointer_cast<CRepositoryTransientManager>(spManager));
}

TEST(ClassroomManagerFactory, NothingForAnyOtherValueAndNoLogLine) {
    COrluneLogCapture log;
    for (std::uint32_t nType : {2u, 3u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(COrluneClassroomManagerFactory::Create(static_cast<orlune::ClassroomManagerType>(nType))) << nType;
    }
    EXPECT_TRUE(log.Records().empty());
}

}  // namespace
