#include "OrluneMessageHandShake.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageHandShake::COrluneMessageHandShake() : COrluneMessageBase(orlune::eHandShake, 1) {}

bool COrluneMessageHandShake::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nMCSId);
    return result;
}

bool COrluneMessageHandShake::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nMCSId);
    return result;
}

void COrluneMessageHandShake::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nMCSId", m_nMCSId);
}

std::string COrluneMessageHandShake::GetMessageName() const {
    return "COrluneMessageHandShake";
}
