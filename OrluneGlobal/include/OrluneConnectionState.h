#pragma once

namespace orlune {

enum ConnectionState {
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
