#include "OrluneEventWakeOnLAN.h"

COrluneEventWakeOnLAN::COrluneEventWakeOnLAN() : COrluneMessageBase(orlune::eEventWakeOnLAN, 0) {}

bool COrluneEventWakeOnLAN::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventWakeOnLAN::Load(COrluneBaseStorage&) {
    return false;
}

std::string COrluneEventWakeOnLAN::GetMessageName() const {
    return "COrluneEventWakeOnLAN";
}
