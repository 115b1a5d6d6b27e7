#include "OrluneMessageChannelSend.h"

#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneMessageChannelSend::COrluneMessageChannelSend() : COrluneMessageBase(orlune::eChannelSend, 1) {}

bool COrluneMessageChannelSend::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nSendingNode);
    result &= storage.WriteItem(m_nDomain);
    result &= storage.WriteItem(m_nSenderId);
    result &= storage.WriteItem(m_nChannelId);
    result &= storage.WriteItem(m_nPriority);
    result &= storage.WriteItem(m_nSegmentation);
    result &= orlune::WriteBlock(storage, &m_Data);
    return result;
}

bool COrluneMessageChannelSend::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nSendingNode);
    result &= storage.ReadItem(m_nDomain);
    result &= storage.ReadItem(m_nSenderId);
    result &= storage.ReadItem(m_nChannelId);
    result &= storage.ReadItem(m_nPriority);
    result &= storage.ReadItem(m_nSegmentation);
    std::uint32_t size = 0;
    result &= storage.ReadItem(size);
    m_Data.SetLength(0);
    if (size == 0) {
        return result;
    }
    // Find the payload in the received bytes before the buffer grows, so that
    // a size from the wire reserves nothing the message does not hold.
    const std::uint8_t* payload = nullptr;
    if (!storage.ReadBytes(&payload, size) || payload == nullptr) {
        return false;
    }
    if (size > m_Data.GetCapacity() && !m_Data.GrowBuffer(size - m_Data.GetCapacity())) {
        return false;
    }
    result &= m_Data.WriteBytes(payload, size);
    return result;
}

void COrluneMessageChannelSend::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nSendingNode", m_nSendingNode);
    orlune::AppendTraceLine(text, "m_nDomain", m_nDomain);
    orlune::AppendTraceLine(text, "m_nSenderId", m_nSenderId);
    orlune::AppendTraceLine(text, "m_nChannelId", m_nChannelId);
    orlune::AppendTraceLine(text, "m_nPriority", m_nPriority);
    orlune::AppendTraceLine(text, "m_nSegmentation", m_nSegmentation);
    orlune::AppendTraceLine(text, "m_DataSize", m_Data.GetLength());
}

std::string COrluneMessageChannelSend::GetMessageName() const {
    return "COrluneMessageChannelSend";
}
