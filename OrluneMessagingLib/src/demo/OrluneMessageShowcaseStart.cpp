#include "OrluneMessageShowcaseStart.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageShowcaseStart::COrluneMessageShowcaseStart() : COrluneStreamStartMessage(orlune::eShowcaseStart) {}

bool COrluneMessageShowcaseStart::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = SaveStreamStart(storage);
    result &= storage.WriteItem(m_nSourceMCSId);
    return result;
}

bool COrluneMessageShowcaseStart::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = LoadStreamStart(storage);
    result &= storage.ReadItem(m_nSourceMCSId);
    return result;
}

void COrluneMessageShowcaseStart::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    TraceStreamStart(text);
    orlune::AppendTraceLine(text, "m_nSourceMCSId", m_nSourceMCSId);
}

std::string COrluneMessageShowcaseStart::GetMessageName() const {
    return "COrluneMessageShowcaseStart";
}
