#include "OrluneMessageLiveViewStart.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageLiveViewStart::COrluneMessageLiveViewStart() : COrluneMessageBase(orlune::eLiveViewStart, 1) {}

bool COrluneMessageLiveViewStart::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nCompression);
    result &= storage.WriteItem(m_nMaxFPS);
    return result;
}

bool COrluneMessageLiveViewStart::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nCompression);
    result &= storage.ReadItem(m_nMaxFPS);
    return result;
}

void COrluneMessageLiveViewStart::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nCompression", m_nCompression);
    orlune::AppendTraceLine(text, "m_nMaxFPS", m_nMaxFPS);
}

std::string COrluneMessageLiveViewStart::GetMessageName() const {
    return "COrluneMessageLiveViewStart";
}
