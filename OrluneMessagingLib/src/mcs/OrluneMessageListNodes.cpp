#include "OrluneMessageListNodes.h"

#include "OrluneFieldIO.h"
#include "OrluneTraceText.h"

COrluneMessageListNodes::COrluneMessageListNodes() : COrluneMessageBase(orlune::eListNodes, 1) {}

bool COrluneMessageListNodes::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_domain);
    result &= orlune::WriteList(storage, m_vecIds, [&storage](std::uint64_t id) { return storage.WriteItem(id); });
    return result;
}

bool COrluneMessageListNodes::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_domain);
    // Written unsigned and read signed: the same eight bytes either way.
    result = result && orlune::ReadList(storage, m_vecIds, [&storage](std::uint64_t& id) {
                 std::int64_t value = 0;
                 const bool read = storage.ReadItem(value);
                 id = static_cast<std::uint64_t>(value);
                 return read;
             });
    return result;
}

void COrluneMessageListNodes::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_domain", m_domain);
    for (std::uint64_t id : m_vecIds) {
        orlune::AppendTraceLine(text, "m_vecIds[nIndex]", id);
    }
}

std::string COrluneMessageListNodes::GetMessageName() const {
    return "COrluneMessageListNodes";
}
