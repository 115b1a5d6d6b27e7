#pragma once

#include <chrono>
#include <cstddef>

// The student core's limits: how much of the classroom list, of the pins of
// teachers that left and of the joins teachers ask for other hosts' announces
// and requests can make the student hold or do, and the paces it keeps
// towards the application and its teacher.
namespace orlune::limits {

// Classrooms on offer (CClassroomOfferCap).
// Ten times what one teacher computer announces at a time: a host making up classroom ids holds no more.
inline constexpr std::size_t kClassroomsPerAddress = 8;
// Many more than one network segment has teachers: what a flood from many hosts can fill.
inline constexpr std::size_t kClassroomsOffered = 256;

// Pins of classrooms whose teacher left (CStudentController).
// Five teacher announce periods, in which no other computer can take the left classroom's id over.
inline constexpr std::chrono::milliseconds kLeftTeacherPinHold{10000};
// Pins held at once, as many as classrooms on offer; the oldest goes first, so leavings
// with ever new ids cannot grow memory.
inline constexpr std::size_t kLeftTeacherPins = kClassroomsOffered;

// Reports of the list to the application (CClassroomListReports).
// Reports made at once after a quiet spell.
inline constexpr std::size_t kListReportBurst = 32;
// Reports a second beyond the burst: churning announces cannot keep the application redrawing.
inline constexpr std::size_t kListReportsPerSecond = 32;

// Joins that teachers' connect requests start (CConnectRequestPace).
// One join per teacher address per interval, however fast a host asks.
inline constexpr std::chrono::seconds kConnectRequestInterval{1};
// Addresses remembered within one interval; a request from one more is refused as a flood.
inline constexpr std::size_t kConnectRequestAddresses = 1024;

// The rejoin period after a lost classroom (CStudentController).
// Waited beyond the rejoin time-out while the internet is there, before the student leaves.
inline constexpr std::chrono::seconds kRejoinGrace{2};
// The slice of the rejoin wait: stopping it waits at most this long.
inline constexpr std::chrono::milliseconds kRejoinStep{100};

// The student manager's refresh thread and stop (CStudentManagerSettings).
// Pause between two refreshes of the list.
inline constexpr std::chrono::milliseconds kClassroomRefreshInterval{10000};
// A classroom not heard of for longer is dropped: a teacher that fell silent leaves the list.
inline constexpr std::chrono::milliseconds kClassroomMaxAge{10000};
// How long stopping waits for the classroom it leaves to be left.
inline constexpr std::chrono::milliseconds kLeaveWait{3000};

}  // namespace orlune::limits
