#include "OrluneEventMemoryStorage.h"

#include "OrluneTraceText.h"

namespace {
// Events carry a few parameters; a small step keeps them small.
constexpr std::uint32_t kStorageStep = 128;
}  // namespace

COrluneEventMemoryStorage::COrluneEventMemoryStorage()
    : COrluneMessageBase(orlune::eEventMemoryStorage, 0), COrluneMemStorage(kStorageStep) {}

bool COrluneEventMemoryStorage::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventMemoryStorage::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventMemoryStorage::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_nType", m_nType);
}

std::string COrluneEventMemoryStorage::GetMessageName() const {
    return "COrluneEventMemoryStorage";
}

std::uint32_t COrluneEventMemoryStorage::GetType() const {
    return m_nType;
}
