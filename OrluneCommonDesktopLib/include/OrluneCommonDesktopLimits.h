#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// The common desktop library's limits: how much a local peer, a machine file
// or a system file may make a process hold or parse, how long it waits for
// others, and the paces it keeps. The owners take their figures from here.
//
// The local IPC's run-time settings (idle peers, peers per listener and per
// user, connects per user and their period, the frame and asynchronous reply
// times) keep their defaults in one block of their own, in
// ipc/OrluneIPCSettings.h, beside the setters that tests and the student
// application use to change them.
namespace orlune::limits {

// The student application's heartbeat (COrluneDaemonHeartbeat)
// The daemon's silence grace is many of these: a copy that misses a few is not replaced.
inline constexpr std::chrono::milliseconds kDaemonHeartbeatInterval = std::chrono::seconds{10};

// Ending the application's copies (AppManager; the daemon may set another)
// A copy that ignores SIGTERM is killed once this has passed.
inline constexpr std::chrono::milliseconds kKillGrace = std::chrono::seconds{5};
// Clearing the application unit's failed state before a start (AppManager): a
// user service manager that does not answer holds that start up no longer.
inline constexpr std::chrono::milliseconds kResetCommandBound = std::chrono::seconds{5};

// Local IPC frames and connections
// A frame's body: a peer cannot make a reader buffer more for one message.
inline constexpr std::size_t kIpcFrameBodyBytes = 64 * 1024;
// Entries of one frame: a body of tiny entries cannot make a huge message.
inline constexpr std::size_t kIpcFrameEntries = 64;
// Replies kept for a peer that does not read them; past it the peer is dropped.
inline constexpr std::size_t kIpcPendingOutputBytes = 256 * 1024;
// Reads of one connection per wakeup, each of at most the chunk: a flooding
// peer cannot starve the other connections of the main loop.
inline constexpr std::size_t kIpcReadsPerWakeup = 8;
inline constexpr std::size_t kIpcReadChunkBytes = 16 * 1024;
// Connections a listener accepts per turn of the main loop.
inline constexpr std::size_t kIpcAcceptsPerTurn = 16;
// Users whose connect budget is kept: many users cannot grow the table.
inline constexpr std::size_t kIpcConnectRateUsers = 64;
// A synchronous send's default wait for its reply (a server that never answers).
inline constexpr std::chrono::milliseconds kIpcSyncReplyTimeout = std::chrono::seconds{10};
// Wait for the authorisation service's answer (the user may be asked for a password).
inline constexpr std::chrono::milliseconds kPolkitCheckTimeout = std::chrono::seconds{120};

// The privileged helper's installation (OrluneHelperManager, COrluneSystemdHelperInstaller)
// Wait for the service manager to install the helper's socket unit.
inline constexpr std::chrono::milliseconds kHelperInstallTimeout = std::chrono::seconds{120};
// A helper started on demand gets this long to answer before it counts as absent.
inline constexpr std::chrono::milliseconds kHelperSpawnWait = std::chrono::seconds{2};
// Installations one request tries: a cause that stays is not retried for ever.
inline constexpr std::size_t kHelperInstallsPerRound = 2;

// The machine file and property lists (COrluneMachineFile, COrluneBinaryPlistBounds)
// Bytes of the machine file read: a huge file is refused, not loaded.
inline constexpr std::size_t kMachineFileBytes = 1024 * 1024;
// Containers nested in a property list: deeper ones would exhaust the stack.
inline constexpr std::size_t kPlistDepth = 32;
// What every value of a property list weighs besides its bytes, and the most
// a tree may weigh: shared objects named many times cannot build a huge tree.
inline constexpr std::uint64_t kPlistValueWeightBytes = 64;
inline constexpr std::uint64_t kPlistTreeWeightBytes = 8 * 1024 * 1024;
// Copies kept of unreadable machine files: a file broken again and again cannot fill the disk.
inline constexpr std::size_t kUnreadableMachineFileCopies = 100;
// Bytes read of one system file about the machine (they are a few lines).
inline constexpr std::size_t kMachineFactFileBytes = 64 * 1024;

// Screen capture (CScreenTileGrid)
// Pixels of a display's side that are cut into tiles; no X server makes wider.
inline constexpr std::uint32_t kCaptureSide = 65535;

// Window stacking (CX11StackingWatch)
// Restacking reaches the main thread at most once per period, however fast windows move.
inline constexpr std::chrono::milliseconds kStackingWatchPeriod{100};

}  // namespace orlune::limits
