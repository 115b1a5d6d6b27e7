#pragma once

// The limits of the side channels (thumbnails, demo, remote control) and of
// the discovery datagrams: what a hostile or broken peer could otherwise make
// this process hold or do, and the paces its engines keep. Each owner takes
// its figure from here; an engine whose tests need other figures takes a
// Limits struct at construction, whose defaults are these.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orlune::limits {

// ---- Side-channel transport engine (every engine below)
// A frame, header included; a larger header drops the connection before its body is buffered.
inline constexpr std::uint64_t kSideChannelFrameBytes = 2 * 1024 * 1024;
// Accepted connections from one address still waiting for admission: one host cannot take every place.
inline constexpr std::size_t kUnadmittedPerAddress = 8;
// Accepted connections waiting for admission in all, so an admitted one always finds a descriptor.
inline constexpr std::size_t kUnadmittedTotal = 128;
// Connections waiting for admission hold at most one in this many of the process's descriptors.
inline constexpr std::size_t kUnadmittedDescriptorShare = 4;
// Time a connection gets to be admitted (its first frame's time-out), so silent hosts hold nothing for long.
inline constexpr std::chrono::seconds kAdmissionDeadline{10};
// A connection this young gives way to a newcomer last: a slow student's first picture takes a while.
inline constexpr std::chrono::milliseconds kAdmissionGrace{5000};

// ---- Demo receiver (COrluneDemoReceiverEngine)
// Received bytes waiting to be decoded; a sender that outruns decoding is cut off, not buffered.
inline constexpr std::uint64_t kDemoReceiveBacklogBytes = 64 * 1024 * 1024;
// A sender's screen side as shown; the wire carries 16 bits.
inline constexpr std::size_t kDemoShownSide = 65535;
// A sender's joined frame at four bytes a pixel: room for six 4K screens side by side, no more.
inline constexpr std::uint64_t kDemoShownFrameBytes = 192 * 1024 * 1024;

// ---- Demo sender (COrluneDemoSenderEngine)
// The pace of the frames until the owner sets another.
inline constexpr std::chrono::milliseconds kDemoFrameInterval{100};
// The lowest frame rate the owner may set, so a receiver never waits long for a frame.
inline constexpr std::size_t kDemoMinFramesPerSecond = 1;
// The highest frame rate the owner may set, so the ticks never crowd out the encoding.
inline constexpr std::size_t kDemoMaxFramesPerSecond = 30;

// ---- Remote-control engine (COrluneRemoteControlEngine)
// The shortest time from one frame to the next.
inline constexpr std::chrono::milliseconds kRemoteControlFrameInterval{100};

// ---- Thumbnail receiver (COrluneThumbnailReceiverEngine)
// The shortest pause between two frame requests the owner may set, so the pacing never spins.
inline constexpr std::chrono::seconds kThumbnailRequestMinInterval{1};
// Request intervals a bound connection may stay without a whole picture before it counts as lost.
inline constexpr std::size_t kPictureWatchRequests = 2;

// ---- Thumbnail sender (COrluneThumbnailSenderEngine)
// The largest side a frame request may ask for; beyond it the request is refused.
inline constexpr std::size_t kThumbnailRequestSide = 30000;
// The shortest pause between two live-view frames, whatever rate is asked for.
inline constexpr std::chrono::milliseconds kLiveViewMinInterval{10};
// The pause between live-view frames when no rate is asked for.
inline constexpr std::chrono::milliseconds kLiveViewDefaultInterval{100};
// Pictures queued and not yet written; a slow teacher gets fewer frames, not a backlog.
inline constexpr std::size_t kPicturesInFlight = 3;

// ---- Discovery datagrams (COrluneDiscoveryDatagram)
// A discovery message as a receiver reads it; longer ones arrive cut, so the names give way.
inline constexpr std::size_t kDiscoveryDatagramBytes = 1024;

}  // namespace orlune::limits
