#pragma once

// The limits of the student's network side: the time-outs it gives its
// classroom connection and side engines, so that a teacher that is gone or
// hostile holds nothing for long, and the paces of its discovery.

#include <chrono>

namespace orlune::limits {

// ---- Classroom connector (COrluneStudentClassConnectorManager)
// The socket time-out of the classroom connection and of every side engine.
inline constexpr std::chrono::seconds kClassroomSocketTimeout{10};

// ---- Discovery (COrluneStudentDiscoveryEngine)
// The pace of the student's announce.
inline constexpr std::chrono::seconds kStudentAnnounceInterval{5};
// How long Stop waits for the socket to close, so that a stuck close cannot hang the caller.
inline constexpr std::chrono::milliseconds kDiscoveryCloseWait{5000};

}  // namespace orlune::limits
