#include "OrluneMessageDemoFrameEnd.h"

COrluneMessageDemoFrameEnd::COrluneMessageDemoFrameEnd() : COrluneMessageBase(orlune::eDemoFrameEnd, 1) {}

std::string COrluneMessageDemoFrameEnd::GetMessageName() const {
    return "COrluneMessageDemoFrameEnd";
}
