#pragma once

#include <cstdint>

namespace orlune {

// Kind of application a peer reports about itself. Stored and passed on as
// the 32-bit value received; both applications of this suite report 2.
enum ApplicationType : std::uint32_t {
    eApplicationNone = 0,
    eApplicationOrlune = 2,
};

}  // namespace orlune
