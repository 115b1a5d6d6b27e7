#include "OrluneMessageDataContainer.h"

#include "OrluneFieldIO.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneTraceText.h"

COrluneMessageDataContainer::COrluneMessageDataContainer() : COrluneMessageBase(orlune::eDataContainer, 1) {}

bool COrluneMessageDataContainer::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_nType);
    result &= orlune::WriteBlock(storage, m_spData.get());
    return result;
}

bool COrluneMessageDataContainer::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_nType);
    result &= orlune::ReadBlock(storage, m_spData);
    return result;
}

void COrluneMessageDataContainer::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nType", m_nType);
    orlune::AppendTraceLine(text, "m_DataSize", GetSize());
}

std::string COrluneMessageDataContainer::GetMessageName() const {
    return "COrluneMessageDataContainer";
}

std::uint32_t COrluneMessageDataContainer::GetType() const {
    return m_nType;
}

std::uint32_t COrluneMessageDataContainer::GetSize() const {
    return m_spData ? m_spData->GetLength() : 0;
}

bool COrluneMessageDataContainer::GetData(std::shared_ptr<const COrluneMemoryBuffer>& out) const {
    if (!m_spData) {
        return false;
    }
    out = m_spData;
    return true;
}

std::string COrluneMessageDataContainer::GetId() const {
    return m_strId;
}

void COrluneMessageDataContainer::SetType(std::uint32_t type) {
    m_nType = type;
}

bool COrluneMessageDataContainer::SetData(const std::shared_ptr<COrluneMemoryBuffer>& data) {
    m_spData = data;
    return true;
}

bool COrluneMessageDataContainer::SetData(std::uint32_t size, const void* data) {
    if (size == 0 || data == nullptr) {
        return false;
    }
    m_spData = std::make_shared<COrluneMemoryBuffer>(size);
    return m_spData->WriteBytes(data, size) && m_spData->GetLength() == size;
}

void COrluneMessageDataContainer::SetId(const std::string& id) {
    m_strId = id;
}

std::uint16_t COrluneMessageDataContainer::GetMCSId() const {
    return m_nMCSId;
}

void COrluneMessageDataContainer::SetMCSId(std::uint16_t mcsId) {
    m_nMCSId = mcsId;
}
