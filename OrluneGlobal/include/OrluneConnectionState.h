#pragma once

#include <cstdint>

namespace orlune {

// 32 bits wide, so that a value outside the four states is still a value of
// the type and can be named "Unknown".
enum ConnectionState : std::int32_t {
    eConnected = 0,
    eConnecting = 1,
    eDisconnected = 2,
    eDisconnecting = 3,
};

// Features run through the same four states as a classroom.
enum ClassroomState {
    eStarted = 0,
    eStarting = 1,
    eStopped = 2,
    eStopping = 3,
};

}  // namespace orlune
