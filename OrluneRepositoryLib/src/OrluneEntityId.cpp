#include "OrluneEntityId.h"

#include "OrluneGuid.h"

namespace orlune {

std::string CreateEntityId() {
    return COrluneGuid(COrluneGuid::CreateGuid()).ToString();
}

}  // namespace orlune
