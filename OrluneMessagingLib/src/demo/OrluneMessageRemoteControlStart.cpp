#include "OrluneMessageRemoteControlStart.h"

#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneMessageRemoteControlStart::COrluneMessageRemoteControlStart()
    : COrluneMessageBase(orlune::eRemoteControlStart, 1) {}

bool COrluneMessageRemoteControlStart::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nIpAddress);
    result &= storage.WriteItem(m_nPort);
    result &= storage.WriteItem(static_cast<std::uint32_t>(m_eDisplayOption));
    result &= storage.WriteItem(m_nDemoId);
    return result;
}

bool COrluneMessageRemoteControlStart::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nIpAddress);
    result &= storage.ReadItem(m_nPort);
    result &= orlune::ReadDwordEnum(storage, m_eDisplayOption);
    result &= storage.ReadItem(m_nDemoId);
    return result;
}

void COrluneMessageRemoteControlStart::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nIpAddress", m_nIpAddress);
    orlune::AppendTraceLine(text, "m_nPort", m_nPort);
    orlune::AppendTraceLine(text, "m_eDisplayOption", static_cast<std::uint32_t>(m_eDisplayOption));
    orlune::AppendTraceLine(text, "m_nDemoId", m_nDemoId);
}

std::string COrluneMessageRemoteControlStart::GetMessageName() const {
    return "COrluneMessageRemoteControlStart";
}
