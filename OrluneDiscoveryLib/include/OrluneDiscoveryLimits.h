#pragma once

#include <chrono>
#include <cstddef>

// The discovery library's limits: how long a service that never answers can
// hold a resolution, how much of a name from the network is kept, and the
// pace of the teacher's announces.
namespace orlune::limits {

// Network browser (COrluneAppleDiscoveryService).
// A resolution that has not answered by then is given up: silent instances cannot pile up lookups.
inline constexpr std::chrono::milliseconds kServiceResolveTimeout{10000};
// Bytes of an instance name from the network kept, its terminating NUL included.
inline constexpr std::size_t kServiceNameBufferBytes = 256;

// Teacher discovery (COrluneTeacherDiscoveryEngine).
// The teacher announces its classroom and asks absent students to join once per tick.
inline constexpr std::chrono::seconds kTeacherAnnounceTick{2};
// The longest a start waits for the goodbye of the class before to go out (a classroom opened while one runs).
inline constexpr std::chrono::milliseconds kTeacherGoodbyeWait{2000};

}  // namespace orlune::limits
