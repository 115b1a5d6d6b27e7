#pragma once

// The multipoint layer's limits: what peers that never join, join from one
// address by the hundred, stop reading or ignore their dismissal could
// otherwise make the top provider hold, and the graces it gives honest ones.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "OrluneNetworkCoreLimits.h"

namespace orlune::limits {

// Link: framing and queued sends.
// The largest frame of a link; a reader frames no more.
inline constexpr std::size_t kMcsFrameBytes = kTcpMessageBytes;
// What one link's queued sends may hold before it fails: a peer that stops reading is cut off here.
inline constexpr std::uint64_t kMcsLinkQueuedBytes = 16 * 1024 * 1024;
// What all the top's links may hold queued together, however many links or addresses a host brings.
inline constexpr std::uint64_t kMcsLinksQueuedBytes = 32 * 1024 * 1024;
// What the top's links to one address may hold of that: one link's bound.
inline constexpr std::uint64_t kMcsAddressQueuedBytes = 16 * 1024 * 1024;
// Socket time-outs of silence after which a link's peer is probed and, unanswered, given up.
inline constexpr std::size_t kPeerSilenceTimeouts = 1;
// Links of a domain that closed, remembered so that a late send to one is told from a send to no link at all.
inline constexpr std::size_t kMcsGoneLinksRemembered = 256;

// Provider: accepted links that have not joined a domain yet.
// In all: hosts that never join cannot hold the descriptors of those that do.
inline constexpr std::size_t kUnjoinedLinks = 256;
// From one address, counted once older than the grace.
inline constexpr std::size_t kUnjoinedLinksPerAddress = 16;
// A link this young keeps its place: its first frame may be slow on a busy computer or network.
inline constexpr std::chrono::milliseconds kUnjoinedGrace{5000};

// Node controller.
// Members of one domain from one address: students share one only behind a NAT, far fewer than this.
inline constexpr std::size_t kMembersPerAddress = 64;
// How long a dismissed link stays open after its disconnect was written, unless its node closes it first.
inline constexpr std::chrono::milliseconds kDismissGrace{2000};

}  // namespace orlune::limits
