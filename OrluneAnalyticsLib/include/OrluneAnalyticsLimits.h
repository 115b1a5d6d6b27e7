#pragma once

#include <chrono>
#include <cstddef>

// The analytics tracker's limits: how long a slow or silent collection
// server can hold a request or the tracker's deletion, and how much of its
// text reaches the log. Hits are neither queued nor retried, so there is no
// queue to bound.
namespace orlune::limits {

// One request, from its start to the end of the answer: a server that stalls holds no thread longer.
inline constexpr std::chrono::milliseconds kAnalyticsRequestTimeout{30000};
// How long deleting the tracker waits for requests in flight: a stalled server cannot hold up an exit longer.
inline constexpr std::chrono::milliseconds kAnalyticsShutdownWait{30000};
// Bytes of the server's reason phrase that go into a log line.
inline constexpr std::size_t kAnalyticsLoggedReasonBytes = 256;

}  // namespace orlune::limits
