#include "OrluneMessageShowcaseStop.h"

COrluneMessageShowcaseStop::COrluneMessageShowcaseStop() : COrluneMessageBase(orlune::eShowcaseStop, 1) {}

std::string COrluneMessageShowcaseStop::GetMessageName() const {
    return "COrluneMessageShowcaseStop";
}
