#include "OrluneMessageWebFilterStop.h"

COrluneMessageWebFilterStop::COrluneMessageWebFilterStop() : COrluneMessageBase(orlune::eWebFilterStop, 1) {}

std::string COrluneMessageWebFilterStop::GetMessageName() const {
    return "COrluneMessageWebFilterStop";
}
