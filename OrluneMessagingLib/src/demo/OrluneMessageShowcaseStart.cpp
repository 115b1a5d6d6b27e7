#include "OrluneMessageShowcaseStart.h"

#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneMessageShowcaseStart::COrluneMessageShowcaseStart()
    : COrluneMessageBase(orlune::eShowcaseStart, 1) {}

bool COrluneMessageShowcaseStart::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nIpAddress);
    result &= storage.WriteItem(m_nPort);
    result &= storage.WriteItem(static_cast<std::uint32_t>(m_eDisplayOption));
    result &= storage.WriteItem(m_nDemoId);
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
    bool result = storage.ReadItem(m_nIpAddress);
    result &= storage.ReadItem(m_nPort);
    result &= orlune::ReadDwordEnum(storage, m_eDisplayOption);
    result &= storage.ReadItem(m_nDemoId);
    result &= storage.ReadItem(m_nSourceMCSId);
    return result;
}

void COrluneMessageShowcaseStart::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nIpAddress", m_nIpAddress);
    orlune::AppendTraceLine(text, "m_nPort", m_nPort);
    orlune::AppendTraceLine(text, "m_eDisplayOption", static_cast<std::uint32_t>(m_eDisplayOption));
    orlune::AppendTraceLine(text, "m_nDemoId", m_nDemoId);
    orlune::AppendTraceLine(text, "m_nSourceMCSId", m_nSourceMCSId);
}

std::string COrluneMessageShowcaseStart::GetMessageName() const {
    return "COrluneMessageShowcaseStart";
}
