#pragma once

#include <cstdint>

namespace orlune {

// Horizontal alignment of the attention-screen text; 32 bits on the wire.
// A receiver draws any value other than centre or right left-aligned.
enum eHorizontalAlign : std::uint32_t {
    eAlignLeft = 0,
    eAlignCenter = 1,
    eAlignRight = 2,
};

}  // namespace orlune
