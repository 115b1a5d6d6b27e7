#include "OrluneMessageDemoMoveCursor.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageDemoMoveCursor::COrluneMessageDemoMoveCursor() : COrluneMessageBase(orlune::eDemoMoveCursor, 1) {}

bool COrluneMessageDemoMoveCursor::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nXPosition);
    result &= storage.WriteItem(m_nYPosition);
    return result;
}

bool COrluneMessageDemoMoveCursor::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nXPosition);
    result &= storage.ReadItem(m_nYPosition);
    return result;
}

void COrluneMessageDemoMoveCursor::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nXPosition", m_nXPosition);
    orlune::AppendTraceLine(text, "m_nYPosition", m_nYPosition);
}

std::string COrluneMessageDemoMoveCursor::GetMessageName() const {
    return "COrluneMessageDemoMoveCursor";
}
