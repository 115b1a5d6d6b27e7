#include "OrluneMessageRemoteControlStart.h"

COrluneMessageRemoteControlStart::COrluneMessageRemoteControlStart()
    : COrluneStreamStartMessage(orlune::eRemoteControlStart) {}

bool COrluneMessageRemoteControlStart::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    return SaveStreamStart(storage);
}

bool COrluneMessageRemoteControlStart::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    return LoadStreamStart(storage);
}

void COrluneMessageRemoteControlStart::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    TraceStreamStart(text);
}

std::string COrluneMessageRemoteControlStart::GetMessageName() const {
    return "COrluneMessageRemoteControlStart";
}
