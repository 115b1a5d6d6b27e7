#include "OrluneFeatureManagerImpl.h"

#include <utility>

#include "OrluneFeatureFactory.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"

bool COrluneFeatureManagerImpl::CreateFeature(orlune::FeatureType eType, std::shared_ptr<IOrluneFeature>& spFeature) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto it = m_mapFeatures.find(eType); it != m_mapFeatures.end()) {
            spFeature = it->second;
            return true;
        }
        auto spNew = COrluneFeatureFactory::Create(eType, m_wpTeacherManager.lock(), m_wpClassroom.lock());
        if (!spNew) {
            orlune::LogError("COrluneFeatureManagerImpl::CreateFeature - can't create feature object.");
            return false;
        }
        m_mapFeatures[spNew->GetType()] = spNew;
        spFeature = std::move(spNew);
        return true;
    });
}

bool COrluneFeatureManagerImpl::Stop(orlune::FeatureType eType) {
    return ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<IOrluneFeature> spFeature;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_mapFeatures.find(eType);
            if (it == m_mapFeatures.end()) {
                orlune::LogWarning("COrluneFeatureManagerImpl::Stop - feature already stopped.");
                return false;
            }
            spFeature = std::move(it->second);
            m_mapFeatures.erase(it);
        }
        // The teacher core reads the students during Stop to address the stop
        // message; they are forgotten only afterwards.
        spFeature->Stop();
        spFeature->RemoveAllUsers();
        return true;
    });
}

bool COrluneFeatureManagerImpl::StopAll() {
    return ORLUNE_GUARDED(false, [&] {
        std::map<orlune::FeatureType, std::shared_ptr<IOrluneFeature>> mapFeatures;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            mapFeatures.swap(m_mapFeatures);
        }
        for (const auto& [eType, spFeature] : mapFeatures) {
            spFeature->Stop();
            spFeature->RemoveAllUsers();
        }
        return true;
    });
}

bool COrluneFeatureManagerImpl::Get(orlune::FeatureType eType, std::shared_ptr<IOrluneFeature>& spFeature) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_mapFeatures.find(eType);
        if (it == m_mapFeatures.end()) {
            return false;
        }
        spFeature = it->second;
        return true;
    });
}

bool COrluneFeatureManagerImpl::Initialize(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom,
                                           const std::shared_ptr<ITeacherManager>& spTeacherManager) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wpClassroom = spClassroom;
        m_wpTeacherManager = spTeacherManager;
        return true;
    });
}

bool COrluneFeatureManagerImpl::AddUser(std::shared_ptr<IOrluneEntityUser> spUser) {
    return ORLUNE_GUARDED(false, [&] {
        for (const auto& spFeature : Snapshot()) {
            spFeature->AddUser(spUser);
        }
        return true;
    });
}

bool COrluneFeatureManagerImpl::RemoveUser(std::shared_ptr<IOrluneEntityUser> spUser) {
    return ORLUNE_GUARDED(false, [&] {
        if (!spUser) {
            orlune::LogError("COrluneFeatureManagerImpl::RemoveUser - invalid parameter.");
            return false;
        }
        return RemoveUser(spUser->GetId());
    });
}

bool COrluneFeatureManagerImpl::RemoveUser(const std::string& strId) {
    return ORLUNE_GUARDED(false, [&] {
        for (const auto& spFeature : Snapshot()) {
            spFeature->RemoveUser(strId);
        }
        return true;
    });
}

COrluneFeatureManagerImpl::FeatureList COrluneFeatureManagerImpl::Snapshot() {
    std::lock_guard<std::mutex> lock(m_mutex);
    FeatureList vecFeatures;
    vecFeatures.reserve(m_mapFeatures.size());
    for (const auto& [eType, spFeature] : m_mapFeatures) {
        vecFeatures.push_back(spFeature);
    }
    return vecFeatures;
}
