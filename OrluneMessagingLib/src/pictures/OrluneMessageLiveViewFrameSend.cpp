#include "OrluneMessageLiveViewFrameSend.h"

#include "OrluneFieldIO.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTraceText.h"

COrluneMessageLiveViewFrameSend::COrluneMessageLiveViewFrameSend()
    : COrluneMessageBase(orlune::eLiveViewFrameSend, 1) {}

bool COrluneMessageLiveViewFrameSend::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nWidth);
    result &= storage.WriteItem(m_nHeight);
    result &= storage.WriteItem(m_nMCSId);
    result &= orlune::WriteBlock(storage, m_spImageBuffer.get());
    return result;
}

bool COrluneMessageLiveViewFrameSend::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nWidth);
    result &= storage.ReadItem(m_nHeight);
    result &= storage.ReadItem(m_nMCSId);
    result &= orlune::ReadBlock(storage, m_spImageBuffer);
    return result;
}

void COrluneMessageLiveViewFrameSend::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nWidth", m_nWidth);
    orlune::AppendTraceLine(text, "m_nHeight", m_nHeight);
    orlune::AppendTraceLine(text, "m_nMCSId", m_nMCSId);
    orlune::AppendTraceLine(text, "m_DataSize", m_spImageBuffer ? m_spImageBuffer->GetLength() : 0u);
}

std::string COrluneMessageLiveViewFrameSend::GetMessageName() const {
    return "COrluneMessageLiveViewFrameSend";
}

std::uint32_t COrluneMessageLiveViewFrameSend::GetWidth() const {
    return m_nWidth;
}

std::uint32_t COrluneMessageLiveViewFrameSend::GetHeight() const {
    return m_nHeight;
}

std::uint16_t COrluneMessageLiveViewFrameSend::GetMCSId() const {
    return m_nMCSId;
}

std::shared_ptr<COrluneMemoryBuffer> COrluneMessageLiveViewFrameSend::GetImageBuffer() const {
    return m_spImageBuffer;
}

std::string COrluneMessageLiveViewFrameSend::GetId() const {
    return m_strId;
}

void COrluneMessageLiveViewFrameSend::SetImageBuffer(const std::shared_ptr<COrluneMemoryBuffer>& buffer) {
    m_spImageBuffer = buffer;
}
