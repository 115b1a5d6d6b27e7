#include "OrluneMessageFrameSend.h"

#include "OrluneFieldIO.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTraceText.h"

COrluneMessageFrameSend::COrluneMessageFrameSend() : COrluneMessageBase(orlune::eFrameSend, 1) {}

bool COrluneMessageFrameSend::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nMCSId);
    result &= orlune::WriteBlock(storage, m_spImageBuffer.get());
    return result;
}

bool COrluneMessageFrameSend::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nMCSId);
    result &= orlune::ReadBlock(storage, m_spImageBuffer);
    return result;
}

void COrluneMessageFrameSend::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nMCSId", m_nMCSId);
    orlune::AppendTraceLine(text, "m_DataSize", m_spImageBuffer ? m_spImageBuffer->GetLength() : 0u);
}

std::string COrluneMessageFrameSend::GetMessageName() const {
    return "COrluneMessageFrameSend";
}

std::uint16_t COrluneMessageFrameSend::GetMCSId() const {
    return m_nMCSId;
}

std::shared_ptr<COrluneMemoryBuffer> COrluneMessageFrameSend::GetImageBuffer() const {
    return m_spImageBuffer;
}

std::string COrluneMessageFrameSend::GetId() const {
    return m_strId;
}

void COrluneMessageFrameSend::SetImageBuffer(const std::shared_ptr<COrluneMemoryBuffer>& buffer) {
    m_spImageBuffer = buffer;
}
