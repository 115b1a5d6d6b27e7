#pragma once

#include <cstdint>

namespace orlune {

// What the control command asks of a student computer; 32 bits on the wire.
enum ControlCommand : std::uint32_t {
    eControlShutDown = 0,
    eControlRestart = 1,
    eControlLogOff = 2,
};

}  // namespace orlune
