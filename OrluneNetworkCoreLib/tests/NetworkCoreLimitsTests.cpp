// The core's limits whose behaviour a test could only see by waiting the
// real time or filling the real amount: each figure typed here, so that one
// changed by mistake fails.

#include <chrono>

#include <gtest/gtest.h>

#include "OrluneAddressTally.h"
#include "OrluneAsioTCPListener.h"
#include "OrluneAsioTCPSocket.h"
#include "OrluneDescriptorReserve.h"
#include "OrluneHeapTrim.h"
#include "OrluneLimitPins.h"
#include "OrluneNetworkCoreLimits.h"
#include "OrluneTCPSendQueue.h"
#include "OrluneTCPSendWatch.h"

TEST(NetworkCoreLimits, EachLimitHasItsFigure) {
    namespace limits = orlune::limits;
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    orlune::test::ExpectLimitPins({
        {"read-ahead at the start", COrluneAsioTCPSocket::kInitialReadAhead, 64 * 1024},
        {"read-ahead at most", COrluneAsioTCPSocket::kMaxReadAhead, 256 * 1024},
        {"large messages read ahead", COrluneAsioTCPSocket::kLargeReadsAhead, 4},
        {"queued bytes of a connection", COrluneTCPSendQueue::kDefaultMaxQueuedBytes, 256u * 1024 * 1024},
        {"queued bytes of a connection, as the socket has them", COrluneAsioTCPSocket::kDefaultMaxQueuedBytes,
         256u * 1024 * 1024},
        {"bytes counted per queued send", COrluneTCPSendQueue::kEntryBytes, 256},
        {"small sends timed together", COrluneTCPSendWatch::kTimedTogether, 64 * 1024},
        {"longest peer watch (s)", COrluneAsioTCPSocket::kMaxPeerSeconds, 3600},
        {"longest peer watch (ms)", limits::kPeerWatchMost, seconds{3600}},
        {"keep-alive probes per watch", limits::kPeerProbes, 5},
        {"watches unacknowledged data is retried", limits::kPeerUnacknowledgedPeriods, 2},
        {"accept retry delay (ms)", COrluneAsioTCPListener::kAcceptRetryDelay, milliseconds{500}},
        {"spare descriptors", COrluneDescriptorReserve::kDescriptors, 4},
        {"window of recent arrivals (ms)", COrluneAddressTally::kRecentWindow, seconds{30}},
        {"addresses remembered", COrluneAddressTally::kMaxRemembered, 4096},
        {"routing entries", limits::kRouteEntries, 4096},
        {"routing answer buffer", limits::kRouteAnswerBytes, 32 * 1024},
        {"allocator arenas", COrluneHeapTrim::kArenas, 2},
        {"blocks mapped on their own", COrluneHeapTrim::kMappedBlockBytes, 128 * 1024},
        {"free memory given back after a close (ms)", COrluneHeapTrim::kDelay, milliseconds{2000}},
    });
}
