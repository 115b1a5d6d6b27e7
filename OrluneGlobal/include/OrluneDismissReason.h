#pragma once

#include <cstdint>

namespace orlune {

// Why a student leaves a classroom; passed as a 32-bit integer. The student
// also decodes 3, which no teacher operation produces and which has no name.
enum DismissReason : std::uint32_t {
    eDismissGeneric = 0,
    eDismissPermanent = 1,
    eDismissReserved = 2,
    eDismissTemporary = 4,
};

}  // namespace orlune
