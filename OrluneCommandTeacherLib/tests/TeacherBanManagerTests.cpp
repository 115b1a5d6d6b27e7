#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "OrluneLogCapture.h"
#include "TeacherBanManager.h"
#include "TeacherTestClassroom.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kGuestAddress = 0x0A00000A;       // 10.0.0.10
constexpr std::uint32_t kPersistentAddress = 0x0B00000A;  // 10.0.0.11
constexpr std::uint32_t kNobodysAddress = 0x0C00000A;     // 10.0.0.12

// A clock that moves only when the test says so.
struct CManualClock {
    CTeacherBanManager::TimePoint m_now{std::chrono::hours(1)};
    CTeacherBanManager::Now Function() {
        return [this] { return m_now; };
    }
};

class BanManagerTest : public testing::Test {
protected:
    void SetUp() override {
        m_room.AddStudent("A-GUEST", kGuestAddress, "GUEST-MACHINE", false);
        m_room.AddStudent("B-PERSISTENT", kPersistentAddress, "PERSISTENT-MACHINE", true);
        m_bans.SetCurrentClassroom(m_room.m_spClassroom->GetId());
    }

    CTeacherTestClassroom m_room;
    CManualClock m_clock;
    CTeacherBanManager m_bans{m_room.m_spManager, m_clock.Function()};
};

struct BanCase {
    const char* name;
    std::uint32_t address;
    std::uint32_t seconds;
    std::chrono::nanoseconds elapsed;  // between the bar and the check
    const char* joiningMachineId;
    bool barred;
    bool entryKept;
};

class BanTable : public BanManagerTest, public testing::WithParamInterface<BanCase> {};

TEST_P(BanTable, CheckGivesTheExpectedAnswerAndKeepsOrRemovesTheEntry) {
    const BanCase& c = GetParam();
    m_bans.BanStudentFor(c.address, c.seconds, false);
    m_clock.m_now += c.elapsed;
    COrluneLogCapture capture;
    EXPECT_EQ(m_bans.IsStudentBanned(c.address, c.joiningMachineId), c.barred);
    EXPECT_EQ(m_bans.UnbanStudent(c.address), c.entryKept);
    EXPECT_TRUE(capture.Records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BanTable,
    testing::Values(
        BanCase{"guestWithinItsBar", kGuestAddress, 180, 179s, "GUEST-MACHINE", true, true},
        BanCase{"guestOneNanosecondBeforeTheDeadline", kGuestAddress, 180, 180s - 1ns, "GUEST-MACHINE", true, true},
        BanCase{"guestExactlyAtTheDeadline", kGuestAddress, 180, 180s, "GUEST-MACHINE", false, false},
        BanCase{"barOfZeroSecondsIsOverAtOnce", kGuestAddress, 0, 0s, "GUEST-MACHINE", false, false},
        BanCase{"persistentStudentJoiningItself", kPersistentAddress, 180, 1s, "PERSISTENT-MACHINE", false, false},
        BanCase{"anotherMachineAtAPersistentAddress", kPersistentAddress, 180, 1s, "GUEST-MACHINE", true, true},
        BanCase{"noMachineIdAtAPersistentAddress", kPersistentAddress, 180, 1s, "", true, true},
        BanCase{"addressOfNoStudentWithinItsBar", kNobodysAddress, 5, 4s, "SOME-MACHINE", true, true},
        BanCase{"addressOfNoStudentAfterItsBar", kNobodysAddress, 5, 6s, "SOME-MACHINE", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BanManagerTest, AnAddressWithoutAnEntryIsNotBarredAndNothingIsLogged) {
    COrluneLogCapture capture;
    EXPECT_FALSE(m_bans.IsStudentBanned(kGuestAddress, "GUEST-MACHINE"));
    EXPECT_FALSE(m_bans.UnbanStudent(kGuestAddress));
    EXPECT_TRUE(capture.Records().empty());
}

TEST_F(BanManagerTest, ARunningBarIsKeptUnlessOverwrittenButAnExpiredOneIsReplaced) {
    const auto first = m_bans.BanStudentFor(kGuestAddress, 10, false);
    EXPECT_EQ(first, m_clock.m_now + 10s);

    m_clock.m_now += 5s;
    EXPECT_EQ(m_bans.BanStudentFor(kGuestAddress, 100, false), first);
    EXPECT_EQ(m_bans.BanStudentFor(kGuestAddress, 100, true), m_clock.m_now + 100s);

    // Past the deadline a new bar starts afresh instead of being void.
    m_clock.m_now += 200s;
    const auto renewed = m_bans.BanStudentFor(kGuestAddress, 30, false);
    EXPECT_EQ(renewed, m_clock.m_now + 30s);
    m_clock.m_now += 29s;
    EXPECT_TRUE(m_bans.IsStudentBanned(kGuestAddress, "GUEST-MACHINE"));
}

TEST_F(BanManagerTest, TheLargestBarIsConvertedExactly) {
    const auto deadline = m_bans.BanStudentFor(kGuestAddress, 0xFFFFFFFFu, false);
    EXPECT_EQ(deadline - m_clock.m_now, std::chrono::seconds(0xFFFFFFFFll));
}

TEST_F(BanManagerTest, SameClassroomKeepsTheBarsAnotherOneOrOtherCaseDropsThem) {
    m_bans.BanStudentFor(kGuestAddress, 60, false);
    m_bans.SetCurrentClassroom(m_room.m_spClassroom->GetId());
    EXPECT_TRUE(m_bans.IsStudentBanned(kGuestAddress, "GUEST-MACHINE"));

    std::string otherCase = m_room.m_spClassroom->GetId();
    for (char& c : otherCase) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ASSERT_NE(otherCase, m_room.m_spClassroom->GetId());
    m_bans.SetCurrentClassroom(otherCase);
    m_bans.SetCurrentClassroom(m_room.m_spClassroom->GetId());
    EXPECT_FALSE(m_bans.UnbanStudent(kGuestAddress));
}

TEST_F(BanManagerTest, UnbanAllRemovesEveryEntry) {
    m_bans.BanStudentFor(kGuestAddress, 60, false);
    m_bans.BanStudentFor(kNobodysAddress, 60, false);
    m_bans.UnbanAllStudents();
    EXPECT_FALSE(m_bans.IsStudentBanned(kGuestAddress, "GUEST-MACHINE"));
    EXPECT_FALSE(m_bans.IsStudentBanned(kNobodysAddress, "SOME-MACHINE"));
}

TEST(BanManager, WithoutAStartedClassroomEveryCheckLogsAndAdmits) {
    CTeacherTestClassroom room;
    CTeacherBanManager bans(room.m_spManager);
    bans.BanStudentFor(kGuestAddress, 60, false);
    COrluneLogCapture capture;
    EXPECT_FALSE(bans.IsStudentBanned(kGuestAddress, "GUEST-MACHINE"));
    EXPECT_EQ(capture.Count("ERROR", "CTeacherBanManager::IsStudentBanned - classroom is not started."), 1u);
    // The map is left as it was.
    EXPECT_TRUE(bans.UnbanStudent(kGuestAddress));
}

TEST(BanManager, WithoutARepositoryEveryCheckLogsAndAdmits) {
    CTeacherBanManager bans(std::make_shared<CRepositoryTransientManager>());
    bans.BanStudentFor(kGuestAddress, 60, false);
    COrluneLogCapture capture;
    EXPECT_FALSE(bans.IsStudentBanned(kGuestAddress, "GUEST-MACHINE"));
    EXPECT_EQ(capture.Count("ERROR", "CTeacherBanManager::IsStudentBanned - null spClassroomManager."), 1u);
}

// Bans from one thread, checks from another, as the application's thread
// and the classroom queue do; run under ThreadSanitizer.
TEST(BanManagerConcurrency, BansAndChecksOnTwoThreads) {
    CTeacherTestClassroom room;
    room.AddStudent("B-PERSISTENT", kPersistentAddress, "PERSISTENT-MACHINE", true);
    CTeacherBanManager bans(room.m_spManager);
    bans.SetCurrentClassroom(room.m_spClassroom->GetId());
    constexpr int kRounds = 2000;
    std::atomic<bool> go{false};

    std::thread banning([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < kRounds; ++i) {
            const std::uint32_t address = 0x0A000000u + static_cast<std::uint32_t>(i % 64);
            bans.BanStudentFor(address, 60, (i % 3) == 0);
            bans.BanStudentFor(kPersistentAddress, 60, false);
            if (i % 97 == 0) {
                bans.UnbanStudent(address);
            }
        }
    });
    go.store(true);
    for (int i = 0; i < kRounds; ++i) {
        bans.IsStudentBanned(0x0A000000u + static_cast<std::uint32_t>(i % 64), "GUEST");
        EXPECT_FALSE(bans.IsStudentBanned(kPersistentAddress, "PERSISTENT-MACHINE"));
    }
    banning.join();
    EXPECT_TRUE(bans.IsStudentBanned(0x0A000001u, "GUEST"));
}

}  // namespace
