#include "RepositoryTransientManager.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "RepositoryClassroomTransient.h"
#include "RepositoryUserTransient.h"

using Lock = std::lock_guard<std::mutex>;

CRepositoryTransientManager::CRepositoryTransientManager()
    : CRepositoryManagerBase("CRepositoryTransientManager", false) {}

bool CRepositoryTransientManager::InitializeStorage(const orlune::q_string& /*strUserFolder*/,
                                                    const orlune::q_string& /*strGlobalFolder*/,
                                                    orlune::StorageType /*eStorageType*/) {
    // Announced classrooms live in memory only: there is no store to prepare.
    return false;
}

bool CRepositoryTransientManager::RefreshStorage() {
    return false;
}

bool CRepositoryTransientManager::CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const {
    const bool bCreated = ORLUNE_GUARDED(false, [&] {
        spClassroom = std::make_shared<CRepositoryClassroomTransient>();
        return true;
    });
    if (bCreated) {
        return true;
    }
    // Only a failed allocation or id draw gets here: no object results.
    orlune::LogError("CRepositoryTransientManager::CreateClassroom - can't create classroom.");
    return false;
}

bool CRepositoryTransientManager::CreateUser(std::shared_ptr<IOrluneEntityUser>& spUser) const {
    const bool bCreated = ORLUNE_GUARDED(false, [&] {
        spUser = std::make_shared<CRepositoryUserTransient>();
        return true;
    });
    if (bCreated) {
        return true;
    }
    // Only a failed allocation or id draw gets here: no object results.
    orlune::LogError("CRepositoryTransientManager::CreateUser - can't create user.");
    return false;
}

bool CRepositoryTransientManager::UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& /*spClassroom*/) {
    // Nothing is written anywhere, so there is nothing to update.
    return false;
}

bool CRepositoryTransientManager::GetConnectedClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        for (const auto& [strId, spStored] : m_mapClassrooms) {
            if (spStored && spStored->GetConnected()) {
                spClassroom = spStored;
                return true;
            }
        }
        return false;
    });
}

bool CRepositoryTransientManager::AddToStorage(const ClassroomPtr& spClassroom) {
    if (!spClassroom) {
        orlune::LogWarning("CRepositoryTransientManager::AddToStorage - null parameter.");
        return false;
    }
    std::string strId = spClassroom->GetId();
    // An empty id could never be looked up or removed again, so such a
    // classroom would stay for the whole session.
    if (strId.empty()) {
        orlune::LogError("CRepositoryTransientManager::AddToStorage - invalid GUID parameter.");
        return false;
    }
    auto it = m_mapClassrooms.find(strId);
    if (it != m_mapClassrooms.end()) {
        if (it->second == spClassroom) {
            orlune::LogDebug("CRepositoryTransientManager::AddToStorage - classroom allready added.");
            return true;
        }
        // Another object under a stored id would be dropped silently while
        // its caller believed it stored.
        orlune::LogWarning("CRepositoryTransientManager::AddToStorage - classroom allready added.");
        return false;
    }
    m_mapClassrooms.emplace(std::move(strId), spClassroom);
    return true;
}

bool CRepositoryTransientManager::RemoveFromStorage(const std::string& strId) {
    if (strId.empty()) {
        orlune::LogError("CRepositoryTransientManager::RemoveFromStorage - invalid GUID parameter.");
        return false;
    }
    auto it = m_mapClassrooms.find(strId);
    if (it == m_mapClassrooms.end()) {
        orlune::LogWarning("CRepositoryTransientManager::RemoveFromStorage - classroom not found.");
        return false;
    }
    if (!it->second) {
        orlune::LogError("CRepositoryTransientManager::RemoveFromStorage - null classroom object.");
        return false;
    }
    m_mapClassrooms.erase(it);
    return true;
}
