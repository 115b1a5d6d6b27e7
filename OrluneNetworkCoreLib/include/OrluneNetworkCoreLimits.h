#pragma once

// The network core's limits: what a peer that floods, stalls or lies about a
// message's length could otherwise make one socket, listener or tally hold,
// and the paces those keep. Owners that need other figures (a link of the
// multipoint layer, a listening component's admission gate) set their own.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orlune::limits {

// TCP socket: framing and read-ahead.
// The largest message a connection frames: a length field cannot make it hold more for one message.
inline constexpr std::size_t kTcpMessageBytes = 2 * 1024 * 1024;
// The read-ahead space a connection starts with; an idle one costs no more.
inline constexpr std::size_t kTcpReadAheadBytes = 64 * 1024;
// The most the read-ahead grows to for a stream of large messages.
inline constexpr std::size_t kTcpMaxReadAheadBytes = 256 * 1024;
// How many more messages like the last large one the read-ahead grows for.
inline constexpr std::size_t kTcpLargeReadsAhead = 4;

// TCP socket: the send queue.
// What a connection's queued sends may hold unless its owner sets less: a side channel's largest burst.
inline constexpr std::uint64_t kTcpQueuedBytes = 256 * 1024 * 1024;
// What each queued send counts beside its bytes, so that a flood of tiny ones is counted for what it holds.
inline constexpr std::uint64_t kTcpQueuedEntryBytes = 256;
// Sends smaller than this are timed together up to this size while the peer has not taken them, so that what a
// connection remembers of them stays a few records per megabyte the system holds for it.
inline constexpr std::uint64_t kTcpTimedTogetherBytes = 64 * 1024;

// TCP socket: the watch on a silent peer.
// The longest silence a watch is asked to wait; a longer one counts as this.
inline constexpr std::chrono::seconds kPeerWatchMost{3600};
// Keep-alive probes within one watch period before the peer is given up.
inline constexpr std::size_t kPeerProbes = 5;
// Watch periods that data the peer never acknowledges is retried for.
inline constexpr std::size_t kPeerUnacknowledgedPeriods = 2;

// TCP listener.
// The pause before accepting again once the process ran out of descriptors.
inline constexpr std::chrono::milliseconds kAcceptRetryDelay{500};
// Descriptors held back so that a listener out of descriptors leaves the process a few.
inline constexpr std::size_t kSpareDescriptors = 4;

// Address tally of connections not admitted yet.
// How long an address's arrivals count as recent (each weighs 1/e after this long).
inline constexpr std::chrono::seconds kTallyRecentWindow{30};
// Addresses that hold nothing whose arrivals are remembered at most: a sweep of many addresses cannot grow it.
inline constexpr std::size_t kTallyRememberedAddresses = 4096;

// Memory of closed links (COrluneHeapTrim).
// Allocator arenas at most: freed queues of many I/O threads otherwise stay spread over an arena each.
inline constexpr int kHeapArenas = 2;
// Blocks at least this large (a queued picture or frame) are mappings of their own, given back when freed.
inline constexpr std::size_t kHeapMappedBlockBytes = 128 * 1024;
// How long after a link closes the free memory goes back: the queues of a whole burst of closes are freed by then.
inline constexpr std::chrono::milliseconds kHeapTrimDelay{2000};

// UDP socket.
// The most of one datagram a receiver reads; the rest is cut off.
inline constexpr std::size_t kDatagramBytes = 1024;
// Interfaces and addresses read from the kernel's routing answer at most.
inline constexpr std::size_t kRouteEntries = 4096;
// The buffer one routing answer is read into.
inline constexpr std::size_t kRouteAnswerBytes = 32 * 1024;

}  // namespace orlune::limits
