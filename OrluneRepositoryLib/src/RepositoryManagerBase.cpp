#include "RepositoryManagerBase.h"

#include "OrluneGuard.h"
#include "RepositoryFilters.h"

using Lock = std::lock_guard<std::mutex>;

CRepositoryManagerBase::CRepositoryManagerBase(const char* szClassName, bool bWarnMissing)
    : m_szClassName(szClassName), m_bWarnMissing(bWarnMissing) {}

void CRepositoryManagerBase::LogFailure(orlune::log_severity_level eLevel, const char* szOperation,
                                        const std::string& strReason) const {
    GetOrluneLogger()->LogMessage(std::string(m_szClassName) + "::" + szOperation + " - " + strReason, eLevel);
}

bool CRepositoryManagerBase::AddClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        if (!spClassroom) {
            LogFailure(orlune::eError, "AddClassroom", "invalid parameter type.");
            return false;
        }
        return AddToStorage(spClassroom);
    });
}

bool CRepositoryManagerBase::RemoveClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        if (!spClassroom) {
            LogFailure(orlune::eError, "RemoveClassroom", "invalid parameter.");
            return false;
        }
        return RemoveFromStorage(spClassroom->GetId());
    });
}

bool CRepositoryManagerBase::RemoveClassroom(const std::string& strId) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        return RemoveFromStorage(strId);
    });
}

bool CRepositoryManagerBase::GetClassroom(const std::string& strId,
                                          std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        if (strId.empty()) {
            LogFailure(orlune::eError, "GetClassroom", "invalid GUID parameter.");
            return false;
        }
        auto it = m_mapClassrooms.find(strId);
        if (it == m_mapClassrooms.end()) {
            if (m_bWarnMissing) {
                LogFailure(orlune::eWarning, "GetClassroom", "class with ID " + strId + " was not found.");
            }
            return false;
        }
        spClassroom = it->second;
        return true;
    });
}

bool CRepositoryManagerBase::GetClassrooms(Filter eFilter,
                                           std::vector<std::shared_ptr<IOrluneEntityClassroom>>& vecClassrooms) const {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        for (const auto& [strId, spStored] : m_mapClassrooms) {
            if (spStored && orlune::PassesClassroomFilter(eFilter, *spStored)) {
                vecClassrooms.push_back(spStored);
            }
        }
        return true;
    });
}
