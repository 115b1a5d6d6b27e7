#pragma once

// The teacher's classroom limits: how long it lets a student's link stay
// silent or unidentified and how long it waits for its own goodbyes, so that
// a host that joins and never says who it is, or a student that stops
// answering, cannot hold its place in the classroom.

#include <chrono>

namespace orlune::limits {

// Classroom connector.
// The time-out of every classroom link: a send or a message under way that takes longer is reported,
// and a silent peer is probed after as long.
inline constexpr std::chrono::seconds kClassroomLinkTimeout{10};
// How long a node that joined may take to send its identity before its link is closed.
inline constexpr std::chrono::seconds kIdentityDeadline{30};
// How long Disconnect lets DomainDisconnects still queued go out before the domain is torn down.
inline constexpr std::chrono::milliseconds kDisconnectDrain{1000};

}  // namespace orlune::limits
