#include "OrluneEventUpdateFrame.h"

COrluneEventUpdateFrame::COrluneEventUpdateFrame() : COrluneMessageBase(orlune::eEventUpdateFrame, 0) {}

bool COrluneEventUpdateFrame::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventUpdateFrame::Load(COrluneBaseStorage&) {
    return false;
}

std::string COrluneEventUpdateFrame::GetMessageName() const {
    return "COrluneEventUpdateFrame";
}
