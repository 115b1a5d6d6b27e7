#pragma once

#include <chrono>
#include <cstddef>

// The teacher core's limits: how much students' computers and other hosts
// can make the teacher's controller queue, keep or write to its log, and the
// paces at which it saves the classroom and looks up absent students.
namespace orlune::limits {

// The controller's message queues (CTeacherController).
// Discovery messages waiting for the queue's thread; a flood of announces beyond it is dropped.
inline constexpr std::size_t kTeacherDiscoveryQueued = 1024;
// Classroom messages waiting for the queue's thread; pictures and data beyond it are dropped.
inline constexpr std::size_t kTeacherClassroomQueued = 4096;
// Leaves and identity reports kept past the classroom queue's bound for one student id (CTeacherKeptMessages).
inline constexpr std::size_t kKeptMessagesPerStudent = 4;
// Announce-driven saves of the classroom file: at most one per interval, however often addresses flip.
inline constexpr std::chrono::seconds kAnnounceSaveInterval{5};
// UTF-16 units of a student's name or code that go into one log line; the rest becomes "...".
inline constexpr std::size_t kLoggedTextUnits = 64;

// The host-name resolver of absent students (CConnectionManager).
// Wait before its first pass once a classroom starts.
inline constexpr std::chrono::milliseconds kResolverFirstDelay{2000};
// Wait after the first pass; it doubles after every pass.
inline constexpr std::chrono::milliseconds kResolverInterval{5000};
// The most the doubling reaches: absent students are still looked up once a minute.
inline constexpr std::chrono::milliseconds kResolverMaxInterval{60000};
// The slice its waits are cut into: stopping waits at most this long.
inline constexpr std::chrono::milliseconds kResolverSlice{100};

}  // namespace orlune::limits
