#include "OrluneMessageControl.h"

#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneMessageControl::COrluneMessageControl() : COrluneMessageBase(orlune::eControl, 1) {}

bool COrluneMessageControl::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(static_cast<std::uint32_t>(m_eControlCommand));
    return result;
}

bool COrluneMessageControl::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = orlune::ReadDwordEnum(storage, m_eControlCommand);
    return result;
}

void COrluneMessageControl::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_eControlCommand", static_cast<std::uint32_t>(m_eControlCommand));
}

std::string COrluneMessageControl::GetMessageName() const {
    return "COrluneMessageControl";
}
