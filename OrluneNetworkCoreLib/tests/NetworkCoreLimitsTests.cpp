// The core's limits whose behaviour a test could only see by waiting the
// real time or filling the real amount: each figure typed here, so that one
// changed by mistake fails.

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "OrluneAddressTally.h"
#include "OrluneAsioTCPListener.h"
#include "OrluneAsioTCPSocket.h"
#include "OrluneDescriptorReserve.h"
#include "OrluneNetworkCoreLimits.h"
#include "OrluneTCPSendQueue.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct LimitCase {
    const char* name;
    std::uint64_t product;
    std::uint64_t typed;
};

std::uint64_t Ms(milliseconds time) {
    return static_cast<std::uint64_t>(time.count());
}

TEST(NetworkCoreLimits, EachLimitHasItsFigure) {
    namespace limits = orlune::limits;
    const LimitCase cases[] = {
        {"read-ahead at the start", COrluneAsioTCPSocket::kInitialReadAhead, 64 * 1024},
        {"read-ahead at most", COrluneAsioTCPSocket::kMaxReadAhead, 256 * 1024},
        {"large messages read ahead", COrluneAsioTCPSocket::kLargeReadsAhead, 4},
        {"queued bytes of a connection", COrluneTCPSendQueue::kDefaultMaxQueuedBytes, 256u * 1024 * 1024},
        {"queued bytes of a connection, as the socket has them", COrluneAsioTCPSocket::kDefaultMaxQueuedBytes,
         256u * 1024 * 1024},
        {"bytes counted per queued send", COrluneTCPSendQueue::kEntryBytes, 256},
        {"longest peer watch (s)", COrluneAsioTCPSocket::kMaxPeerSeconds, 3600},
        {"longest peer watch (ms)", Ms(limits::kPeerWatchMost), Ms(seconds{3600})},
        {"keep-alive probes per watch", limits::kPeerProbes, 5},
        {"watches unacknowledged data is retried", limits::kPeerUnacknowledgedPeriods, 2},
        {"accept retry delay (ms)", Ms(COrluneAsioTCPListener::kAcceptRetryDelay), Ms(milliseconds{500})},
        {"spare descriptors", COrluneDescriptorReserve::kDescriptors, 4},
        {"window of recent arrivals (ms)", Ms(COrluneAddressTally::kRecentWindow), Ms(seconds{30})},
        {"addresses remembered", COrluneAddressTally::kMaxRemembered, 4096},
        {"routing entries", limits::kRouteEntries, 4096},
        {"routing answer buffer", limits::kRouteAnswerBytes, 32 * 1024},
    };
    for (const LimitCase& c : cases) {
        EXPECT_EQ(c.product, c.typed) << c.name;
    }
}

}  // namespace
