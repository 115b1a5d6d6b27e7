#pragma once

#include <array>
#include <cstdint>

#include "OrluneMessageCatalogue.h"

namespace orlune {

// Message type numbers, as the catalogue assigns them: 32 bits in memory, 16
// bits in the header on the wire. The numbers between the rows are
// unassigned.
enum MessageType : std::uint32_t {
    eUnknownMessage = 0,
#define ORLUNE_MESSAGE_ENUMERATOR(type, number, cls, side, area) type = number,
    ORLUNE_MESSAGE_CATALOGUE(ORLUNE_MESSAGE_ENUMERATOR)
#undef ORLUNE_MESSAGE_ENUMERATOR
};

// Which side of a multipoint link takes a message straight from its peer
// (the catalogue's side column); the values are bit sets.
enum MCSSide : unsigned {
    eMCSSideNeither = 0,
    eMCSSideTop = 1,
    eMCSSideLower = 2,
    eMCSSideBoth = eMCSSideTop | eMCSSideLower,
};

// One catalogue row as data.
struct MessageCatalogueEntry {
    MessageType m_eType;
    MCSSide m_eSide;
    const char* m_szClass;
    const char* m_szArea;
};

// Every row of the catalogue, in its order.
inline constexpr std::array kMessageCatalogue = {
#define ORLUNE_MESSAGE_ENTRY(type, number, cls, side, area) MessageCatalogueEntry{type, eMCSSide##side, #cls, #area},
    ORLUNE_MESSAGE_CATALOGUE(ORLUNE_MESSAGE_ENTRY)
#undef ORLUNE_MESSAGE_ENTRY
};

// The side of a catalogued type; eMCSSideNeither for any other number.
constexpr MCSSide MCSSideOf(MessageType type) {
    switch (type) {
#define ORLUNE_MESSAGE_SIDE(type, number, cls, side, area) \
    case type:                                             \
        return eMCSSide##side;
        ORLUNE_MESSAGE_CATALOGUE(ORLUNE_MESSAGE_SIDE)
#undef ORLUNE_MESSAGE_SIDE
        case eUnknownMessage:
            break;
    }
    return eMCSSideNeither;
}

}  // namespace orlune
