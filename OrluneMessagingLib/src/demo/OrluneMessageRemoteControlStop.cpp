#include "OrluneMessageRemoteControlStop.h"

COrluneMessageRemoteControlStop::COrluneMessageRemoteControlStop()
    : COrluneMessageBase(orlune::eRemoteControlStop, 1) {}

std::string COrluneMessageRemoteControlStop::GetMessageName() const {
    return "COrluneMessageRemoteControlStop";
}
