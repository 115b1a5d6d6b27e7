#pragma once

#include <cstdint>

namespace orlune {

// Reason codes of the multipoint layer. A domain disconnect carries one as
// its signed 32-bit reason; the dismissal codes map to and from DismissReason.
enum q_mcs_Result_Codes : std::uint32_t {
    eMCSResultDisconnected = 0xC065006C,
    eMCSResultDismissedUnassigned = 0xC0650078,
    eMCSResultDismissedReserved = 0xC065007B,
    eMCSResultDismissedTemporary = 0xC065007E,
    eMCSResultDismissedPermanent = 0xC065007F,
};

}  // namespace orlune
