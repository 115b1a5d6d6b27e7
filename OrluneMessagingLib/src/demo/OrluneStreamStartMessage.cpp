#include "OrluneStreamStartMessage.h"

#include "OrluneBaseStorage.h"
#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneStreamStartMessage::COrluneStreamStartMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneStreamStartMessage::SaveStreamStart(COrluneBaseStorage& storage) const {
    bool result = storage.WriteItem(m_nIpAddress);
    result &= storage.WriteItem(m_nPort);
    result &= storage.WriteItem(static_cast<std::uint32_t>(m_eDisplayOption));
    result &= storage.WriteItem(m_nDemoId);
    return result;
}

bool COrluneStreamStartMessage::LoadStreamStart(COrluneBaseStorage& storage) {
    bool result = storage.ReadItem(m_nIpAddress);
    result &= storage.ReadItem(m_nPort);
    result &= orlune::ReadDwordEnum(storage, m_eDisplayOption);
    result &= storage.ReadItem(m_nDemoId);
    return result;
}

void COrluneStreamStartMessage::TraceStreamStart(std::string& text) const {
    orlune::AppendTraceLine(text, "m_nIpAddress", m_nIpAddress);
    orlune::AppendTraceLine(text, "m_nPort", m_nPort);
    orlune::AppendTraceLine(text, "m_eDisplayOption", static_cast<std::uint32_t>(m_eDisplayOption));
    orlune::AppendTraceLine(text, "m_nDemoId", m_nDemoId);
}
