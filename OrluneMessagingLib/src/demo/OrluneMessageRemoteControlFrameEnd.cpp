#include "OrluneMessageRemoteControlFrameEnd.h"

COrluneMessageRemoteControlFrameEnd::COrluneMessageRemoteControlFrameEnd()
    : COrluneMessageBase(orlune::eRemoteControlFrameEnd, 1) {}

std::string COrluneMessageRemoteControlFrameEnd::GetMessageName() const {
    return "COrluneMessageRemoteControlFrameEnd";
}
