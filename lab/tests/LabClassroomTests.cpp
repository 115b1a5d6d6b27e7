// The classroom end to end: a teacher and four students, each its own
// process on its own computer (network namespace) of one network, driven
// through the cores' facades as the applications drive them.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "LabClassroom.h"
#include "OrluneBaseConverter.h"

namespace {

// "<w>x<h>" within 300 x 170, its long side (of a 16:9 screen) within a
// pixel of the bound.
bool FitsTheFirstSize(const std::string& size) {
    unsigned width = 0;
    unsigned height = 0;
    return std::sscanf(size.c_str(), "%ux%u", &width, &height) == 2 && width <= 300 && height <= 170 && width >= 299 &&
           height >= 167;
}

TEST_F(LabClassroom, AnOpenClassroomReachesEveryStudentWithTheTeachersAddress) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    for (unsigned n = 1; n <= kStudents; ++n) {
        EXPECT_TRUE(Student(n).WaitFor(
            "available", {"id=" + id, "ip=" + COrluneNetnsLab::GetAddressText(kTeacher), "open=1", "name=Physics"}))
            << n;
    }
}

TEST_F(LabClassroom, EveryStudentJoinsWithItsDataADistinctIdAndThumbnails) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));
    std::set<std::string> ids;
    for (unsigned n = 1; n <= kStudents; ++n) {
        const std::string join = JoinLine(n);
        EXPECT_EQ(CLabProcess::Field(join, "user"), "pupil" + std::to_string(n));
        EXPECT_EQ(CLabProcess::Field(join, "ip"), COrluneNetnsLab::GetAddressText(n));
        EXPECT_EQ(CLabProcess::Field(join, "mac"), m_spLab->GetMacText(n));
        EXPECT_EQ(CLabProcess::Field(join, "persistent"), "0");
        ids.insert(CLabProcess::Field(join, "mcs"));
        // The first picture comes at once at the first size.
        const auto first = Teacher().WaitFor("thumbnail", {"machine=" + MachineId(n)});
        ASSERT_TRUE(first) << n;
        // The 640 x 360 screen fitted into 300 x 170 with its aspect kept.
        EXPECT_TRUE(FitsTheFirstSize(CLabProcess::Field(Teacher().Lines()[*first], "size")))
            << Teacher().Lines()[*first];
        EXPECT_EQ(CLabProcess::Field(Teacher().Lines()[*first], "mcs"), CLabProcess::Field(join, "mcs")) << n;
    }
    EXPECT_EQ(ids.size(), kStudents);
    EXPECT_EQ(ids.count("0"), 0u);

    // Later requests ask for the grid's size.
    const std::size_t from = Teacher().LineCount();
    ASSERT_TRUE(Teacher().Do("thumbsize 160 90"));
    for (unsigned n = 1; n <= kStudents; ++n) {
        const auto later = Teacher().WaitFor("thumbnail", {"machine=" + MachineId(n), "size=160x90"}, from);
        ASSERT_TRUE(later) << n;
        EXPECT_EQ(CLabProcess::Field(Teacher().Lines()[*later], "mcs"), CLabProcess::Field(JoinLine(n), "mcs"));
    }
}

// Whatever went to one student before this reached it too: the teacher's
// messages to a student keep their order.
void AllStudentsHearAPicture(LabClassroom& lab, CLabProcess& teacher,
                             const std::function<CLabProcess&(unsigned)>& student) {
    std::vector<std::size_t> from;
    for (unsigned n = 1; n <= 4; ++n) {
        from.push_back(student(n).LineCount());
    }
    ASSERT_TRUE(teacher.Do("select all"));
    ASSERT_TRUE(teacher.Do("attention picture"));
    for (unsigned n = 1; n <= 4; ++n) {
        ASSERT_TRUE(student(n).WaitFor("attention picture", {}, from[n - 1])) << n;
    }
    (void)lab;
}

TEST_F(LabClassroom, AttentionWebBlockingAndLiveViewReachExactlyTheSelectedStudentsOnce) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));
    ASSERT_TRUE(Teacher().Do("select LAB-S1 LAB-S3"));
    const std::size_t teacherFrom = Teacher().LineCount();
    ASSERT_TRUE(Teacher().Do("attention text Eyes front"));
    ASSERT_TRUE(Teacher().Do("web start"));
    ASSERT_TRUE(Teacher().Do("liveview start"));
    for (const unsigned n : {1u, 3u}) {
        ASSERT_TRUE(Student(n).WaitFor("attention text=Eyes front")) << n;
        ASSERT_TRUE(Student(n).WaitFor("lockweb start")) << n;
        ASSERT_TRUE(Student(n).WaitFor("liveview start")) << n;
        ASSERT_TRUE(Teacher().WaitFor("liveview", {"machine=" + MachineId(n)}, teacherFrom)) << n;
    }
    ASSERT_TRUE(Teacher().Do("attention stop"));
    ASSERT_TRUE(Teacher().Do("web stop"));
    ASSERT_TRUE(Teacher().Do("liveview stop"));
    for (const unsigned n : {1u, 3u}) {
        ASSERT_TRUE(Student(n).WaitFor("attentionstop")) << n;
        ASSERT_TRUE(Student(n).WaitFor("lockweb stop")) << n;
        ASSERT_TRUE(Student(n).WaitFor("liveview stop")) << n;
    }
    AllStudentsHearAPicture(*this, Teacher(), [&](unsigned n) -> CLabProcess& { return Student(n); });
    for (unsigned n = 1; n <= kStudents; ++n) {
        const std::size_t once = (n == 1 || n == 3) ? 1 : 0;
        EXPECT_EQ(Student(n).Matching("attention text=").size(), once) << n;
        EXPECT_EQ(Student(n).Matching("lockweb start").size(), once) << n;
        EXPECT_EQ(Student(n).Matching("liveview start").size(), once) << n;
        if (once == 0) {
            EXPECT_TRUE(Teacher().Matching("liveview", {"machine=" + MachineId(n)}).empty()) << n;
        }
    }
}

TEST_F(LabClassroom, AControlCommandReachesOnlyTheSelectedStudent) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));
    ASSERT_TRUE(Teacher().Do("select LAB-S2"));
    ASSERT_TRUE(Teacher().Do("control 1"));
    ASSERT_TRUE(Student(2).WaitFor("control", {"command=1"}));
    AllStudentsHearAPicture(*this, Teacher(), [&](unsigned n) -> CLabProcess& { return Student(n); });
    for (unsigned n = 1; n <= kStudents; ++n) {
        EXPECT_EQ(Student(n).Matching("control").size(), n == 2 ? 1u : 0u) << n;
    }
}

TEST_F(LabClassroom, WakeOnLanSendsEveryStudentsMacOnceToPortNine) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));
    // A computer that listens for Wake-on-LAN on the same network.
    const int listener = m_spLab->RunIn(kSpareHost, [] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(9);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    });
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(Teacher().Do("select none"));
    ASSERT_TRUE(Teacher().Do("wol"));
    std::multiset<std::string> macs;
    const auto deadline = CLabProcess::Clock::now() + CLabProcess::kWatchdog;
    while (macs.size() < kStudents && CLabProcess::Clock::now() < deadline) {
        pollfd ready{listener, POLLIN, 0};
        if (::poll(&ready, 1, 1000) != 1) {
            continue;
        }
        std::uint8_t packet[256];
        const ssize_t size = ::recv(listener, packet, sizeof packet, 0);
        ASSERT_EQ(size, 102);
        char text[13];
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", packet[6], packet[7], packet[8], packet[9],
                      packet[10], packet[11]);
        macs.insert(text);
    }
    ::close(listener);
    std::multiset<std::string> expected;
    for (unsigned n = 1; n <= kStudents; ++n) {
        expected.insert(m_spLab->GetMacText(n));
    }
    EXPECT_EQ(macs, expected);
}

TEST_F(LabClassroom, ATemporaryDismissalBarsARejoinUntilItEnds) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id, {1}));
    const std::size_t from = Student(1).LineCount();
    ASSERT_TRUE(Teacher().Do("dismiss LAB-S1 4"));
    const auto dismissedAt = CLabProcess::Clock::now();
    ASSERT_TRUE(Student(1).WaitFor("dismissed", {"reason=4"}, from));
    ASSERT_TRUE(Student(1).WaitFor("state Disconnected", {}, from));

    // The dismissed student drops the classroom; a join asked for now finds
    // nothing to join.
    const std::size_t afterDismissal = Student(1).LineCount();
    ASSERT_TRUE(Student(1).Do("join " + id));
    // Each time the classroom is offered again, join it, until it holds.
    std::size_t tries = 0;
    std::size_t seen = afterDismissal;
    bool connected = false;
    while (!connected && CLabProcess::Clock::now() - dismissedAt < CLabProcess::kWatchdog) {
        const auto offered = Student(1).WaitFor("available", {"id=" + id}, seen);
        ASSERT_TRUE(offered);
        seen = *offered + 1;
        ++tries;
        const std::size_t attempt = Student(1).LineCount();
        ASSERT_TRUE(Student(1).Do("join " + id));
        // Admitted: the teacher reports the join. Barred: the teacher sends
        // the student away again.
        bool decided = false;
        while (!decided && CLabProcess::Clock::now() - dismissedAt < CLabProcess::kWatchdog) {
            connected = Teacher().Matching("join", {"machine=LAB-S1"}).size() == 2;
            decided = connected || !Student(1).Matching("state Disconnected", {}, attempt).empty();
            if (!decided) {
                Student(1).WaitFor("state Disconnected", {}, attempt, std::chrono::milliseconds(100));
            }
        }
    }
    EXPECT_TRUE(connected);
    EXPECT_TRUE(Student(1).Matching("state Connecting", {}, afterDismissal).size() == tries);

    // Not before the bar's 2 s were over.
    EXPECT_GE(CLabProcess::Clock::now() - dismissedAt, std::chrono::seconds(2));
}

TEST_F(LabClassroom, AStudentsLeaveReachesTheTeacher) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id, {2, 3}));
    const std::size_t from = Student(2).LineCount();
    ASSERT_TRUE(Student(2).Do("leave"));
    ASSERT_TRUE(Student(2).WaitFor("state Disconnected", {}, from));
    const auto leave = Teacher().WaitFor("leave", {"machine=LAB-S2"});
    ASSERT_TRUE(leave);
    EXPECT_TRUE(Teacher().Matching("leave", {"machine=LAB-S3"}).empty());
    // The leave names the student that joined; its multipoint id has gone
    // with its link.
    EXPECT_EQ(CLabProcess::Field(Teacher().Lines()[*leave], "id"), CLabProcess::Field(JoinLine(2), "id"));
    EXPECT_EQ(CLabProcess::Field(Teacher().Lines()[*leave], "mcs"), "0");
}

// The same for the students a closed classroom keeps: a saved computer the
// teacher invites, and a computer that asked with the classroom's code.
TEST_F(LabClassroom, AKeptStudentsLeaveNamesTheStudentThatJoined) {
    // The code a student types names the teacher's address.
    std::string code;
    ASSERT_TRUE(orlune::Base36IPEncode(COrluneNetnsLab::GetAddress(kTeacher), code));
    ASSERT_TRUE(Teacher().Do("classroom closed Physics " + code));
    ASSERT_TRUE(Teacher().Do("save " + MachineId(1) + " " + COrluneNetnsLab::GetAddressText(1)));
    const std::size_t from = Teacher().LineCount();
    ASSERT_TRUE(Teacher().Do("start"));
    ASSERT_TRUE(Teacher().WaitFor("classroom ", {"code=" + code}));
    // The code is shown while the classroom is still starting; the teacher
    // takes a request with it only once the classroom has started.
    ASSERT_TRUE(Teacher().WaitFor("state Started", {}, from));
    ASSERT_TRUE(Student(2).Do("code " + code));
    for (const unsigned n : {1u, 2u}) {
        ASSERT_TRUE(Student(n).WaitFor("state Connected")) << n;
        ASSERT_FALSE(JoinLine(n).empty()) << n;
        EXPECT_EQ(CLabProcess::Field(JoinLine(n), "persistent"), "1") << n;
        EXPECT_NE(CLabProcess::Field(JoinLine(n), "mcs"), "0") << n;
    }
    for (const unsigned n : {1u, 2u}) {
        const std::size_t from = Student(n).LineCount();
        const std::size_t teacherFrom = Teacher().LineCount();
        ASSERT_TRUE(Student(n).Do("leave"));
        ASSERT_TRUE(Student(n).WaitFor("state Disconnected", {}, from)) << n;
        const auto leave = Teacher().WaitFor("leave", {"machine=" + MachineId(n)}, teacherFrom);
        ASSERT_TRUE(leave) << n;
        EXPECT_EQ(CLabProcess::Field(Teacher().Lines()[*leave], "id"), CLabProcess::Field(JoinLine(n), "id")) << n;
        EXPECT_EQ(CLabProcess::Field(Teacher().Lines()[*leave], "mcs"), "0") << n;
    }
}

TEST_F(LabClassroom, StoppingTheClassroomDisconnectsEveryStudentWithReasonZero) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));
    std::vector<std::size_t> from;
    for (unsigned n = 1; n <= kStudents; ++n) {
        from.push_back(Student(n).LineCount());
    }
    ASSERT_TRUE(Teacher().Do("stop"));
    ASSERT_TRUE(Teacher().WaitFor("state Stopped"));
    for (unsigned n = 1; n <= kStudents; ++n) {
        ASSERT_TRUE(Student(n).WaitFor("state Disconnected", {}, from[n - 1])) << n;
        for (const std::string& line : Student(n).Matching("dismissed", {}, from[n - 1])) {
            EXPECT_EQ(line, "dismissed reason=0") << n;
        }
        EXPECT_TRUE(Student(n).Matching("state Connecting", {}, from[n - 1]).empty()) << n;
    }
}

TEST_F(LabClassroom, WhenTheTeacherDiesOpenEnrolmentStudentsLeaveAtOnce) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));
    std::vector<std::size_t> from;
    for (unsigned n = 1; n <= kStudents; ++n) {
        from.push_back(Student(n).LineCount());
    }
    Teacher().Signal(SIGKILL);
    for (unsigned n = 1; n <= kStudents; ++n) {
        ASSERT_TRUE(Student(n).WaitFor("state Disconnected", {}, from[n - 1])) << n;
        EXPECT_TRUE(Student(n).Matching("state Connecting", {}, from[n - 1]).empty()) << n;
    }
}

TEST_F(LabClassroom, WhenTheTeacherDiesInvitedStudentsTryToRejoinThenGiveUp) {
    const std::string id = StartClassroom(false, {1, 2, 3, 4});
    ASSERT_FALSE(id.empty());
    // Invited, each joins by itself.
    for (unsigned n = 1; n <= kStudents; ++n) {
        ASSERT_TRUE(Student(n).WaitFor("state Connected")) << n;
        ASSERT_FALSE(JoinLine(n).empty()) << n;
        EXPECT_EQ(CLabProcess::Field(JoinLine(n), "persistent"), "1") << n;
    }
    std::vector<std::size_t> from;
    for (unsigned n = 1; n <= kStudents; ++n) {
        from.push_back(Student(n).LineCount());
    }
    Teacher().Signal(SIGKILL);
    for (unsigned n = 1; n <= kStudents; ++n) {
        const auto connecting = Student(n).WaitFor("state Connecting", {}, from[n - 1]);
        ASSERT_TRUE(connecting) << n;
        EXPECT_TRUE(Student(n).WaitFor("state Disconnected", {}, *connecting)) << n;
    }
}

TEST_F(LabClassroom, AClassroomNotOpenStaysHiddenUntilItsSavedStudentIsInvited) {
    // The teacher learns the student's address from its announcements.
    const std::string id = StartClassroom(false, {1}, false);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(Student(1).WaitFor("state Connected"));
    ASSERT_FALSE(JoinLine(1).empty());
    EXPECT_EQ(CLabProcess::Field(JoinLine(1), "ip"), COrluneNetnsLab::GetAddressText(1));
    for (unsigned n = 2; n <= kStudents; ++n) {
        EXPECT_TRUE(Student(n).Matching("available", {"id=" + id}).empty()) << n;
        EXPECT_TRUE(Student(n).Matching("state Connecting").empty()) << n;
    }
}

// The hash of what a receiver of the student's screen shows now.
std::string ExpectedFrameHash(CLabProcess& student) {
    const std::size_t from = student.LineCount();
    if (!student.Do("expect")) {
        return {};
    }
    const auto line = student.WaitFor("expect", {}, from);
    return line ? CLabProcess::Field(student.Lines()[*line], "hash") : std::string();
}

// Student 1 presents: the teacher and the other students see its screen as
// a local encode and decode would show it, with its cursor, for longer than
// the connections' 10-s time-out, and nothing after the stop. Its own
// application is told when its screen is shown and when no longer.
TEST_F(LabClassroom, AShowcaseShowsOneStudentsScreenToTheTeacherAndTheOtherStudents) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));
    const std::string hash = ExpectedFrameHash(Student(1));
    ASSERT_FALSE(hash.empty());
    ASSERT_TRUE(Student(1).Do("pointer 120 80"));
    const std::size_t teacherFrom = Teacher().LineCount();
    std::vector<std::size_t> from;
    for (unsigned n = 1; n <= kStudents; ++n) {
        from.push_back(Student(n).LineCount());
    }
    ASSERT_TRUE(Teacher().Do("select LAB-S1"));
    ASSERT_TRUE(Teacher().Do("showcase start"));

    ASSERT_TRUE(Student(1).WaitFor("showcase start", {}, from[0]));
    const auto teacherStart = Teacher().WaitFor("demostart", {"option=1"}, teacherFrom);
    ASSERT_TRUE(teacherStart);
    EXPECT_TRUE(Teacher().WaitFor("frame", {"size=640x360", "hash=" + hash}, *teacherStart));
    EXPECT_TRUE(Teacher().WaitFor("cursor 120 80", {}, *teacherStart));
    std::vector<std::size_t> starts(kStudents + 1, 0);
    for (unsigned n = 2; n <= kStudents; ++n) {
        const auto start = Student(n).WaitFor("demostart", {"option=1"}, from[n - 1]);
        ASSERT_TRUE(start) << n;
        starts[n] = *start;
        EXPECT_TRUE(Student(n).WaitFor("frame", {"size=640x360", "hash=" + hash}, *start)) << n;
        EXPECT_TRUE(Student(n).WaitFor("cursor 120 80", {}, *start)) << n;
    }

    // The presenter sends at most ten frames a second: 120 frames are more
    // than its connections' 10-s time-out. A picture painted after them
    // reaches everybody.
    for (unsigned n = 2; n <= kStudents; ++n) {
        EXPECT_TRUE(Student(n).WaitUntil(
            [&](const std::vector<std::string>& lines) {
                std::size_t frames = 0;
                for (std::size_t i = starts[n]; i < lines.size(); ++i) {
                    frames += lines[i].rfind("frame ", 0) == 0 ? 1 : 0;
                }
                return frames >= 120;
            },
            std::chrono::seconds(40)))
            << n;
    }
    const std::size_t paintedFrom = Teacher().LineCount();
    std::vector<std::size_t> painted;
    for (unsigned n = 1; n <= kStudents; ++n) {
        painted.push_back(Student(n).LineCount());
    }
    ASSERT_TRUE(Student(1).Do("screen 7"));
    const std::string repainted = ExpectedFrameHash(Student(1));
    ASSERT_FALSE(repainted.empty());
    ASSERT_NE(repainted, hash);
    EXPECT_TRUE(Teacher().WaitFor("frame", {"hash=" + repainted}, paintedFrom));
    for (unsigned n = 2; n <= kStudents; ++n) {
        EXPECT_TRUE(Student(n).WaitFor("frame", {"hash=" + repainted}, painted[n - 1])) << n;
    }

    ASSERT_TRUE(Teacher().Do("showcase stop"));
    ASSERT_TRUE(Student(1).WaitFor("showcase stop", {}, from[0]));
    for (unsigned n = 2; n <= kStudents; ++n) {
        EXPECT_TRUE(Student(n).WaitFor("demostop", {}, from[n - 1])) << n;
    }
    EXPECT_TRUE(Teacher().WaitFor("demostop", {}, teacherFrom));
    // Nothing of the showcase comes after its stop, up to the next command.
    AllStudentsHearAPicture(*this, Teacher(), [&](unsigned n) -> CLabProcess& { return Student(n); });
    for (unsigned n = 2; n <= kStudents; ++n) {
        const auto stop = Student(n).WaitFor("demostop", {}, from[n - 1]);
        ASSERT_TRUE(stop) << n;
        EXPECT_TRUE(Student(n).Matching("frame", {}, *stop).empty()) << n;
        EXPECT_TRUE(Student(n).Matching("cursor", {}, *stop).empty()) << n;
        EXPECT_TRUE(Student(n).Matching("showcase").empty()) << n;
    }
    // The presenter shows nothing itself, and hears of its showcase once.
    EXPECT_TRUE(Student(1).Matching("demostart").empty());
    EXPECT_TRUE(Student(1).Matching("frame").empty());
    EXPECT_EQ(Student(1).Matching("showcase start").size(), 1u);
    EXPECT_EQ(Student(1).Matching("showcase stop").size(), 1u);
}

TEST_F(LabClassroom, ADemoShowsTheTeachersScreenAsALocalEncodeAndDecodeWouldAndStops) {
    const std::string id = StartClassroom(true);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(JoinAll(id));
    const std::size_t expectAt = Teacher().LineCount();
    ASSERT_TRUE(Teacher().Do("expect"));
    const auto expected = Teacher().WaitFor("expect", {}, expectAt);
    ASSERT_TRUE(expected);
    const std::string hash = CLabProcess::Field(Teacher().Lines()[*expected], "hash");
    std::vector<std::size_t> from;
    for (unsigned n = 1; n <= kStudents; ++n) {
        from.push_back(Student(n).LineCount());
    }
    ASSERT_TRUE(Teacher().Do("demo start 1"));
    ASSERT_TRUE(Teacher().Do("pointer 200 100"));
    for (unsigned n = 1; n <= kStudents; ++n) {
        const auto start = Student(n).WaitFor("demostart", {"option=1"}, from[n - 1]);
        ASSERT_TRUE(start) << n;
        EXPECT_TRUE(Student(n).WaitFor("frame", {"size=640x360", "hash=" + hash}, *start)) << n;
        EXPECT_TRUE(Student(n).WaitFor("cursor 200 100", {}, *start)) << n;
    }
    ASSERT_TRUE(Teacher().Do("demo stop"));
    for (unsigned n = 1; n <= kStudents; ++n) {
        ASSERT_TRUE(Student(n).WaitFor("demostop", {}, from[n - 1])) << n;
    }
    // Nothing of the demo comes after its stop, up to the next command.
    AllStudentsHearAPicture(*this, Teacher(), [&](unsigned n) -> CLabProcess& { return Student(n); });
    for (unsigned n = 1; n <= kStudents; ++n) {
        const auto stop = Student(n).WaitFor("demostop", {}, from[n - 1]);
        ASSERT_TRUE(stop);
        EXPECT_TRUE(Student(n).Matching("frame", {}, *stop).empty()) << n;
        EXPECT_TRUE(Student(n).Matching("cursor", {}, *stop).empty()) << n;
    }
}

}  // namespace
