#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClassroomFileFixtures.h"
#include "IOrluneEntityInfo.h"
#include "IOrluneEntityTimestamp.h"
#include "OrluneStringHelpers.h"
#include "RepositoryLocalStorageManager.h"
#include "RepositoryTransientManager.h"
#include "TestEntities.h"

namespace {

constexpr int kThreads = 6;
constexpr int kRounds = 200;

void RunTogether(const std::vector<std::function<void()>>& vecWork) {
    std::atomic<bool> bGo{false};
    std::vector<std::thread> vecThreads;
    for (const auto& work : vecWork) {
        vecThreads.emplace_back([&bGo, &work] {
            while (!bGo.load()) {
                std::this_thread::yield();
            }
            work();
        });
    }
    bGo = true;
    for (auto& thread : vecThreads) {
        thread.join();
    }
}

std::string StudentId(int nThread, int nRound) {
    return "S" + std::to_string(nThread) + "-" + std::to_string(nRound);
}

// Writers add, flag and remove their own students while readers list and
// look up, and one thread drops the guests; persistent students that were
// never dismissed must remain, everyone else must be gone.
TEST(RepositoryConcurrency, StudentsAddedListedAndRemovedFromSeveralThreads) {
    auto spClassroom = std::make_shared<CRepositoryClassroomTransient>();
    std::vector<std::function<void()>> vecWork;
    for (int t = 0; t < kThreads; ++t) {
        vecWork.emplace_back([spClassroom, t] {
            for (int r = 0; r < kRounds; ++r) {
                const bool bPersistent = (r % 2) == 0;
                auto spUser = MakeUser(StudentId(t, r), bPersistent, true, true);
                spUser->SetMCSId(static_cast<orlune::q_uint16>(1002 + r));
                EXPECT_TRUE(spClassroom->AddUser(spUser));
                if (r % 4 == 0) {
                    spUser->SetDismissed(true);
                }
                if (r % 3 != 0) {
                    // A guest may already have gone with RemoveOEUsers.
                    const bool bRemoved = spClassroom->RemoveUser(std::shared_ptr<IOrluneEntityUser>(spUser));
                    EXPECT_TRUE(bRemoved || !bPersistent);
                }
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        vecWork.emplace_back([spClassroom] {
            for (int r = 0; r < kRounds; ++r) {
                std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
                EXPECT_TRUE(spClassroom->GetUsers(static_cast<orlune::ClassroomFilter>(r % 8), vecUsers));
                for (const auto& spUser : vecUsers) {
                    spUser->SetSelected(!spUser->GetSelected());
                    (void)std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser)->GetMCSId();
                }
                std::shared_ptr<IOrluneEntityUser> spFound;
                spClassroom->GetUser(StudentId(r % kThreads, r), spFound);
                std::string strTrace;
                spClassroom->Trace(strTrace);
            }
        });
    }
    vecWork.emplace_back([spClassroom] {
        for (int r = 0; r < kRounds; ++r) {
            EXPECT_TRUE(spClassroom->RemoveOEUsers());
            spClassroom->SetName(u"Room " + std::u16string(1, static_cast<char16_t>(u'0' + r % 10)));
        }
    });

    RunTogether(vecWork);

    ASSERT_TRUE(spClassroom->RemoveOEUsers());
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecLeft;
    ASSERT_TRUE(spClassroom->GetUsers(orlune::eClassroomFilterAll, vecLeft));
    size_t nExpected = 0;
    for (int r = 0; r < kRounds; ++r) {
        const bool bPersistent = (r % 2) == 0;
        const bool bRemoved = (r % 3) != 0;
        const bool bDismissed = (r % 4) == 0;
        if (bPersistent && !(bRemoved && bDismissed)) {
            ++nExpected;
        }
    }
    EXPECT_EQ(vecLeft.size(), nExpected * kThreads);
    for (const auto& spUser : vecLeft) {
        EXPECT_TRUE(spUser->GetPersistent());
    }
}

// Several threads announce, refresh, connect, list and age out classrooms
// of one manager at the same time.
TEST(RepositoryConcurrency, ClassroomsAddedListedAndRemovedFromSeveralThreads) {
    auto spManager = std::make_shared<CRepositoryTransientManager>();
    std::vector<std::function<void()>> vecWork;
    for (int t = 0; t < kThreads; ++t) {
        vecWork.emplace_back([spManager, t] {
            for (int r = 0; r < kRounds; ++r) {
                std::shared_ptr<IOrluneEntityClassroom> spClassroom;
                ASSERT_TRUE(spManager->CreateClassroom(spClassroom));
                spClassroom->SetId("C" + std::to_string(t) + "-" + std::to_string(r));
                spClassroom->SetOpenEnrollment(r % 2 == 0);
                EXPECT_TRUE(spManager->AddClassroom(spClassroom));
                spClassroom->SetConnected(r % 5 == 0);
                std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spClassroom)->RefreshDuration();
                if (r % 2 == 1) {
                    EXPECT_TRUE(spManager->RemoveClassroom(spClassroom->GetId()));
                }
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        vecWork.emplace_back([spManager] {
            for (int r = 0; r < kRounds; ++r) {
                std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecClassrooms;
                EXPECT_TRUE(
                    spManager->GetClassrooms(static_cast<IOrluneClassroomManager::Filter>(r % 6), vecClassrooms));
                for (const auto& spClassroom : vecClassrooms) {
                    (void)std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spClassroom)->GetDuration();
                    std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom)->SetIPAddress(0x0100007Fu);
                }
                std::shared_ptr<IOrluneEntityClassroom> spConnected;
                spManager->GetConnectedClassroom(spConnected);
                std::shared_ptr<IOrluneEntityClassroom> spFound;
                spManager->GetClassroom("C0-" + std::to_string(r), spFound);
            }
        });
    }

    RunTogether(vecWork);

    std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecLeft;
    ASSERT_TRUE(spManager->GetClassrooms(IOrluneClassroomManager::eFilterAll, vecLeft));
    EXPECT_EQ(vecLeft.size(), static_cast<size_t>(kThreads * kRounds / 2));
    std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecNotOpen;
    ASSERT_TRUE(spManager->GetClassrooms(IOrluneClassroomManager::eFilterNotOpenEnrollment, vecNotOpen));
    EXPECT_TRUE(vecNotOpen.empty());
}

// Several threads read and write the fields of one student at once.
TEST(RepositoryConcurrency, EntityFieldsReadAndWrittenFromSeveralThreads) {
    auto spUser = MakeUser("S");
    std::vector<std::function<void()>> vecWork;
    for (int t = 0; t < kThreads; ++t) {
        vecWork.emplace_back([spUser, t] {
            const orlune::q_string strName(static_cast<size_t>(8 + t), u'x');
            for (int r = 0; r < kRounds; ++r) {
                spUser->SetUsername(strName);
                spUser->SetMachineName(strName);
                spUser->SetConnected(r % 2 == 0);
                const auto strRead = spUser->GetUsername();
                EXPECT_GE(strRead.size(), 8u);
                (void)spUser->GetMachineName();
                (void)spUser->GetConnected();
                spUser->SetMACAddress(static_cast<orlune::q_uint64>(r));
            }
        });
    }
    RunTogether(vecWork);
}

// Writers add, change, save and remove their own classrooms while readers
// list, trace and re-read the folder and one thread renames the students
// being saved; the folder must end up holding exactly the kept classrooms.
TEST(RepositoryConcurrency, PersistedClassroomsSavedListedAndRemovedFromSeveralThreads) {
    constexpr int kWriters = 4;
    constexpr int kFileRounds = 15;
    orlune::test::CTempFolder folder;
    const orlune::q_string strFolder = orlune::utf8_To_q_string(folder.Path().string() + "/");
    auto spManager = std::make_shared<CRepositoryLocalStorageManager>();
    ASSERT_TRUE(spManager->InitializeStorage(strFolder, u"", orlune::eStorageXml));

    std::vector<std::function<void()>> vecWork;
    for (int t = 0; t < kWriters; ++t) {
        vecWork.emplace_back([spManager] {
            for (int r = 0; r < kFileRounds; ++r) {
                std::shared_ptr<IOrluneEntityClassroom> spClassroom;
                ASSERT_TRUE(spManager->CreateClassroom(spClassroom));
                std::shared_ptr<IOrluneEntityUser> spUser;
                ASSERT_TRUE(spManager->CreateUser(spUser));
                spUser->SetPersistent(true);
                spClassroom->AddUser(spUser);
                spClassroom->SetName(u"Room");
                EXPECT_TRUE(spManager->AddClassroom(spClassroom));
                spClassroom->SetOpenEnrollment(r % 2 == 0);
                EXPECT_TRUE(spManager->UpdateClassroom(spClassroom));
                if (r % 3 == 0) {
                    EXPECT_TRUE(spManager->RemoveClassroom(spClassroom->GetId()));
                }
            }
        });
    }
    for (int t = 0; t < 2; ++t) {
        vecWork.emplace_back([spManager, t] {
            for (int r = 0; r < kFileRounds; ++r) {
                std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecClassrooms;
                EXPECT_TRUE(spManager->GetClassrooms(IOrluneClassroomManager::eFilterAll, vecClassrooms));
                for (const auto& spClassroom : vecClassrooms) {
                    std::string strTrace;
                    std::dynamic_pointer_cast<IOrluneSerializable>(spClassroom)->Trace(strTrace);
                    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
                    spClassroom->GetUsers(orlune::eClassroomFilterAll, vecUsers);
                    for (const auto& spUser : vecUsers) {
                        auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
                        spInfo->SetMachineName(u"PC " + spClassroom->GetName());
                    }
                }
                if (t == 0 && r % 5 == 0) {
                    EXPECT_TRUE(spManager->RefreshStorage());
                }
            }
        });
    }

    RunTogether(vecWork);

    std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecHeld;
    ASSERT_TRUE(spManager->GetClassrooms(IOrluneClassroomManager::eFilterAll, vecHeld));
    const int nRemovedPerWriter = (kFileRounds + 2) / 3;
    EXPECT_EQ(vecHeld.size(), static_cast<size_t>(kWriters * (kFileRounds - nRemovedPerWriter)));

    CRepositoryLocalStorageManager reloaded;
    ASSERT_TRUE(reloaded.InitializeStorage(strFolder, u"", orlune::eStorageXml));
    std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecReloaded;
    ASSERT_TRUE(reloaded.GetClassrooms(IOrluneClassroomManager::eFilterAll, vecReloaded));
    ASSERT_EQ(vecReloaded.size(), vecHeld.size());
    for (size_t i = 0; i < vecHeld.size(); ++i) {
        EXPECT_EQ(vecReloaded[i]->GetId(), vecHeld[i]->GetId());
    }
}

}  // namespace
