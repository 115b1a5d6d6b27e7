#include "OrluneMessageLiveViewStop.h"

COrluneMessageLiveViewStop::COrluneMessageLiveViewStop() : COrluneMessageBase(orlune::eLiveViewStop, 1) {}

std::string COrluneMessageLiveViewStop::GetMessageName() const {
    return "COrluneMessageLiveViewStop";
}
