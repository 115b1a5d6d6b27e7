#pragma once

#include <cstdint>

namespace orlune {

// The kind of application a peer reports. Both applications of this suite
// report eApplicationOrlune; any other 32-bit value is stored as received.
enum ApplicationType : std::uint32_t {
    eApplicationUnknown = 0,
    eApplicationOrlune = 2,
};

}  // namespace orlune
