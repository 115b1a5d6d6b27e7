#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneFeatureManager.h"

// The feature manager: at most one feature per kind, visited in ascending
// kind order.
//
// The manager lock guards the map and the two references only; it is never
// held while a feature runs any operation. Stopping a feature and adding a
// student reach the teacher manager's lock, and the teacher core removes
// dismissed students while holding that lock, so holding the manager lock
// across those calls would let the two locks be taken in both orders.
// Each operation therefore takes what it needs from the map under the lock
// and calls the features after releasing it. A feature that Stop or StopAll
// has taken out is gone from the map before it is stopped.
class COrluneFeatureManagerImpl : public IOrluneFeatureManager {
public:
    COrluneFeatureManagerImpl() = default;
    // Releases the features without stopping them.
    ~COrluneFeatureManagerImpl() override = default;

    bool CreateFeature(orlune::FeatureType eType, std::shared_ptr<IOrluneFeature>& spFeature) override;
    bool Stop(orlune::FeatureType eType) override;
    bool StopAll() override;
    bool Get(orlune::FeatureType eType, std::shared_ptr<IOrluneFeature>& spFeature) override;
    bool Initialize(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom,
                    const std::shared_ptr<ITeacherManager>& spTeacherManager) override;
    // Hands the student to every feature (each applies its own rules);
    // always true.
    bool AddUser(std::shared_ptr<IOrluneEntityUser> spUser) override;
    bool RemoveUser(std::shared_ptr<IOrluneEntityUser> spUser) override;
    // Removes the student from every feature; always true.
    bool RemoveUser(const std::string& strId) override;

private:
    using FeatureList = std::vector<std::shared_ptr<IOrluneFeature>>;

    FeatureList Snapshot();

    std::map<orlune::FeatureType, std::shared_ptr<IOrluneFeature>> m_mapFeatures;
    std::mutex m_mutex;
    std::weak_ptr<IOrluneEntityClassroom> m_wpClassroom;
    std::weak_ptr<ITeacherManager> m_wpTeacherManager;
};
