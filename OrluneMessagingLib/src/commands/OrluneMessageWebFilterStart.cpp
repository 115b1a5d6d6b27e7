#include "OrluneMessageWebFilterStart.h"

COrluneMessageWebFilterStart::COrluneMessageWebFilterStart() : COrluneMessageBase(orlune::eWebFilterStart, 1) {}

std::string COrluneMessageWebFilterStart::GetMessageName() const {
    return "COrluneMessageWebFilterStart";
}
