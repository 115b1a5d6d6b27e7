#include "OrluneMessageDemoSetPreferences.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneMessageDemoSetPreferences::COrluneMessageDemoSetPreferences()
    : COrluneMessageBase(orlune::eDemoSetPreferences, 1) {}

bool COrluneMessageDemoSetPreferences::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nDisplayOption);
    return result;
}

bool COrluneMessageDemoSetPreferences::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nDisplayOption);
    return result;
}

void COrluneMessageDemoSetPreferences::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nDisplayOption", m_nDisplayOption);
}

std::string COrluneMessageDemoSetPreferences::GetMessageName() const {
    return "COrluneMessageDemoSetPreferences";
}
