#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

#include "OrluneCommonDesktopLimits.h"
#include "OrluneLimitPins.h"
#include "ipc/OrluneIPCSettings.h"

using namespace std::chrono_literals;

// The library's figures that no behaviour test meets without waiting the
// real time or filling the real bound; the others (the heartbeat, frames,
// the machine file and property lists, the helper's installs) are pinned by
// the tests of their behaviour. The local IPC's defaults are here too.
TEST(CommonDesktopLimitsTest, EachFigureIsTheOneTheLibraryNeeds) {
    namespace limits = orlune::limits;
    orlune::test::ExpectLimitPins({
        {"kill grace", limits::kKillGrace, 5s},
        {"synchronous reply timeout", limits::kIpcSyncReplyTimeout, 10s},
        {"polkit check timeout", limits::kPolkitCheckTimeout, 120s},
        {"helper install timeout", limits::kHelperInstallTimeout, 120s},
        {"pending output bytes", limits::kIpcPendingOutputBytes, 256 * 1024},
        {"reads per wakeup", limits::kIpcReadsPerWakeup, 8},
        {"read chunk bytes", limits::kIpcReadChunkBytes, 16 * 1024},
        {"accepts per turn", limits::kIpcAcceptsPerTurn, 16},
        {"connect rate users", limits::kIpcConnectRateUsers, 64},
        {"machine fact file bytes", limits::kMachineFactFileBytes, 64 * 1024},
        {"capture side", limits::kCaptureSide, 65535},
        {"stacking watch period", limits::kStackingWatchPeriod, 100ms},
        // The local IPC's defaults, kept in their own block beside their setters.
        {"IPC peer idle timeout", COrluneIPCSettings::kDefaultPeerIdleTimeout, 30s},
        {"IPC connects period", COrluneIPCSettings::kDefaultConnectsPeriod, 10s},
        {"IPC frame timeout", COrluneIPCSettings::kDefaultFrameTimeout, 5s},
        {"IPC asynchronous reply timeout", COrluneIPCSettings::kDefaultAsyncReplyTimeout, 60s},
        {"IPC peers", COrluneIPCSettings::kDefaultMaxPeers, 64},
        {"IPC peers per user", COrluneIPCSettings::kDefaultMaxPeersPerUid, 4},
        {"IPC connects per user", COrluneIPCSettings::kDefaultMaxConnectsPerUid, 30},
        {"IPC connects of the user a service is for", COrluneIPCSettings::kDefaultMaxConnectsOfPreferredUid, 300},
    });
}
