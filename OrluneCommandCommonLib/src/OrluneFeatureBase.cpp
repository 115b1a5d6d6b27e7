#include "OrluneFeatureBase.h"

#include <algorithm>
#include <utility>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneRepositoryTypes.h"

COrluneFeatureBase::COrluneFeatureBase(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                       const std::shared_ptr<IOrluneEntityClassroom>& spClassroom)
    : m_wpTeacherManager(spTeacherManager), m_wpClassroom(spClassroom) {}

orlune::FeatureType COrluneFeatureBase::GetType() const {
    return orlune::eFeatureNone;
}

bool COrluneFeatureBase::AddUser(std::shared_ptr<IOrluneEntityUser> spUser) {
    return ORLUNE_GUARDED(false, [&] { return AddUsers(UserList{std::move(spUser)}); });
}

bool COrluneFeatureBase::AddUsers(const UserList& vecUsers) {
    return ORLUNE_GUARDED(false, [&] {
        UserList vecAdded;
        bool bResult = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
            bResult = internalAddUsers(vecUsers, vecAdded);
        }
        // The hook may reach the teacher manager, so it runs after the
        // feature lock is released.
        if (IsStarted()) {
            bResult = OnAddedUsers(vecAdded) && bResult;
        }
        return bResult;
    });
}

bool COrluneFeatureBase::RemoveUser(std::shared_ptr<IOrluneEntityUser> spUser) {
    return ORLUNE_GUARDED(false, [&] {
        if (!spUser) {
            orlune::LogError("COrluneFeatureBase::RemoveUser - invalid parameter.");
            return false;
        }
        return RemoveUser(spUser->GetId());
    });
}

bool COrluneFeatureBase::RemoveUser(const std::string& strId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
        if (strId.empty()) {
            orlune::LogError("COrluneFeatureBase::RemoveUser - invalid GUID parameter.");
            return false;
        }
        if (m_mapUsers.erase(strId) == 0) {
            orlune::LogWarning("COrluneFeatureBase::RemoveUser - entity not found.");
            return false;
        }
        if (m_mapUsers.empty()) {
            SetStopped();
        }
        return true;
    });
}

bool COrluneFeatureBase::RemoveAllUsers() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
        m_mapUsers.clear();
        return true;
    });
}

bool COrluneFeatureBase::GetUser(const std::string& strId, std::shared_ptr<IOrluneEntity>& spUser) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
        if (strId.empty()) {
            orlune::LogError("COrluneFeatureBase::GetUser - invalid GUID parameter.");
            return false;
        }
        const auto it = m_mapUsers.find(strId);
        if (it == m_mapUsers.end()) {
            return false;
        }
        spUser = it->second;
        return true;
    });
}

bool COrluneFeatureBase::GetUsers(UserList& vecUsers) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
        return internalGetUsers(vecUsers);
    });
}

bool COrluneFeatureBase::Run() {
    return false;
}

bool COrluneFeatureBase::Stop() {
    return false;
}

std::uint32_t COrluneFeatureBase::GetRunningState() {
    return GetState();
}

bool COrluneFeatureBase::GetCommandMessage(std::shared_ptr<COrluneMessageBase>& /*spMessage*/) {
    return false;
}

bool COrluneFeatureBase::OnAddedUsers(const UserList& /*vecUsers*/) {
    return true;
}

bool COrluneFeatureBase::SetupUsers(UserList& vecUsers) {
    const bool bResult = ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
        return SetupUsersLocked(vecUsers);
    });
    if (!bResult) {
        SetStopped();
    }
    return bResult;
}

bool COrluneFeatureBase::SetupUsersLocked(UserList& vecUsers) {
    SetStarting();
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    if (!GetClassroom(spClassroom)) {
        orlune::LogError("COrluneFeatureBase::SetupUsers - null classroom object.");
        return false;
    }
    UserList vecCandidates;
    if (!spClassroom->GetUsers(orlune::eClassroomFilterSelected, vecCandidates)) {
        orlune::LogError("COrluneFeatureBase::SetupUsers - failed to get classroom users.");
        return false;
    }
    if (vecCandidates.empty()) {
        spClassroom->GetUsers(orlune::eClassroomFilterAll, vecCandidates);
    }
    if (vecCandidates.empty()) {
        orlune::LogError("COrluneFeatureBase::SetupUsers - no users added to feature.");
        return false;
    }
    UserList vecAdded;
    if (!internalAddUsers(vecCandidates, vecAdded)) {
        orlune::LogWarning("COrluneFeatureBase::SetupUsers - some users weren't added to feature.");
    }
    vecUsers.clear();
    if (!internalGetUsers(vecUsers)) {
        orlune::LogError("COrluneFeatureBase::SetupUsers - no users added to feature.");
        return false;
    }
    return true;
}

bool COrluneFeatureBase::StartCommand(std::shared_ptr<IOrluneFeature> spFeature, const UserList& vecUsers) {
    return ORLUNE_GUARDED(false, [&] {
        if (!IsStarted()) {
            orlune::LogError("COrluneFeatureBase::StartCommand - feature isn't running.");
            return false;
        }
        std::shared_ptr<ITeacherManager> spTeacherManager;
        if (!GetTeacherManager(spTeacherManager)) {
            orlune::LogError("COrluneFeatureBase::StartCommand - teacher manager object is invalid.");
            return false;
        }
        return spTeacherManager->StartCommand(std::move(spFeature), vecUsers);
    });
}

bool COrluneFeatureBase::GetTeacherManager(std::shared_ptr<ITeacherManager>& spTeacherManager) const {
    spTeacherManager = m_wpTeacherManager.lock();
    return static_cast<bool>(spTeacherManager);
}

bool COrluneFeatureBase::GetClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const {
    spClassroom = m_wpClassroom.lock();
    return static_cast<bool>(spClassroom);
}

bool COrluneFeatureBase::internalAddUsers(const UserList& vecUsers, UserList& vecAdded) {
    bool bResult = true;
    for (const auto& spUser : vecUsers) {
        if (!spUser) {
            orlune::LogWarning("COrluneFeatureBase::internalAddUsers - invalid object.");
            continue;
        }
        if (!spUser->GetConnected()) {
            continue;
        }
        std::string strId = spUser->GetId();
        if (m_mapUsers.contains(strId)) {
            continue;
        }
        if (!m_mapUsers.emplace(std::move(strId), spUser).second) {
            bResult = false;
            continue;
        }
        vecAdded.push_back(spUser);
    }
    return bResult;
}

bool COrluneFeatureBase::internalGetUsers(UserList& vecUsers) const {
    for (const auto& [strId, spUser] : m_mapUsers) {
        vecUsers.push_back(spUser);
    }
    return !vecUsers.empty();
}

bool COrluneFeatureBase::RunContinuing(const std::string& strClass, const std::weak_ptr<IOrluneFeature>& wpSelf) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> runLock(m_mutexRun);
        if (!IsStopped()) {
            orlune::LogError(strClass + "::Run - feature already running.");
            return false;
        }
        std::shared_ptr<ITeacherManager> spTeacherManager;
        if (!GetTeacherManager(spTeacherManager)) {
            orlune::LogError(strClass + "::Run - teacher manager object is invalid.");
            return false;
        }
        return StartFromStopped([&] {
            UserList vecUsers;
            if (!SetupUsers(vecUsers) || !SetStartedIfHeld()) {
                orlune::LogError(strClass + "::Run - setup users failed.");
                return false;
            }
            return spTeacherManager->StartCommand(Self(wpSelf), vecUsers);
        });
    });
}

bool COrluneFeatureBase::StopContinuing(const std::string& strClass, const std::weak_ptr<IOrluneFeature>& wpSelf) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> runLock(m_mutexRun);
        if (!IsStarted()) {
            orlune::LogError(strClass + "::Stop - feature isn't running.");
            return false;
        }
        std::shared_ptr<ITeacherManager> spTeacherManager;
        if (!GetTeacherManager(spTeacherManager)) {
            orlune::LogError(strClass + "::Stop - teacher manager object is invalid.");
            return false;
        }
        SetStopped();
        return spTeacherManager->StopCommand(Self(wpSelf));
    });
}

bool COrluneFeatureBase::LateStart(const std::weak_ptr<IOrluneFeature>& wpSelf, const UserList& vecUsers) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> runLock(m_mutexRun);
        return StartCommand(Self(wpSelf), vecUsers);
    });
}

bool COrluneFeatureBase::RunOneShot(const std::string& strClass, const std::weak_ptr<IOrluneFeature>& wpSelf,
                                    bool bConnectedOnly) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> runLock(m_mutexRun);
        std::shared_ptr<ITeacherManager> spTeacherManager;
        if (!GetTeacherManager(spTeacherManager)) {
            orlune::LogError(strClass + "::Run - teacher manager object is invalid.");
            return false;
        }
        std::shared_ptr<IOrluneEntityClassroom> spClassroom;
        if (!GetClassroom(spClassroom)) {
            orlune::LogError(strClass + "::SetupUsers - null classroom object.");
            SetStopped();
            return false;
        }
        UserList vecTargets;
        if (!spClassroom->GetUsers(orlune::eClassroomFilterSelected, vecTargets)) {
            orlune::LogError(strClass + "::SetupUsers - failed to get classroom users.");
            SetStopped();
            return false;
        }
        if (vecTargets.empty()) {
            spClassroom->GetUsers(orlune::eClassroomFilterAll, vecTargets);
        }
        if (bConnectedOnly) {
            std::erase_if(vecTargets, [](const auto& spUser) { return !spUser || !spUser->GetConnected(); });
        }
        SetStopped();
        // Even with nobody to send to, the command is handed on: the teacher
        // core then sends nothing, and a control command of an earlier run
        // is no longer held for its students.
        return spTeacherManager->StartCommand(Self(wpSelf), vecTargets);
    });
}

bool COrluneFeatureBase::StartFromStopped(const std::function<bool()>& start) {
    UserList vecHeldBefore;
    GetUsers(vecHeldBefore);
    const bool bStarted = ORLUNE_GUARDED(false, start);
    if (!bStarted) {
        AbandonStart(vecHeldBefore);
    }
    return bStarted;
}

void COrluneFeatureBase::AbandonStart(const UserList& vecKept) {
    std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
    std::erase_if(m_mapUsers, [&](const auto& entry) {
        return std::none_of(vecKept.begin(), vecKept.end(),
                            [&](const auto& spKept) { return spKept && spKept->GetId() == entry.first; });
    });
    SetStopped();
}

bool COrluneFeatureBase::SetStartedIfHeld() {
    std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
    if (m_mapUsers.empty()) {
        SetStopped();
        return false;
    }
    SetStarted();
    return true;
}

bool COrluneFeatureBase::AddUsersQuietly(const UserList& vecUsers) {
    std::lock_guard<std::recursive_mutex> lock(m_mutexFeature);
    UserList vecAdded;
    return internalAddUsers(vecUsers, vecAdded);
}

std::shared_ptr<IOrluneFeature> COrluneFeatureBase::Self(const std::weak_ptr<IOrluneFeature>& wpSelf) {
    return std::shared_ptr<IOrluneFeature>(wpSelf);
}
