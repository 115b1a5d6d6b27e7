#include "OrluneMessageBlankScreenStop.h"

COrluneMessageBlankScreenStop::COrluneMessageBlankScreenStop() : COrluneMessageBase(orlune::eBlankScreenStop, 1) {}

std::string COrluneMessageBlankScreenStop::GetMessageName() const {
    return "COrluneMessageBlankScreenStop";
}
