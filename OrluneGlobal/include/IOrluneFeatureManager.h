#pragma once

#include <memory>
#include <string>

#include "IOrluneEntityClassroom.h"
#include "IOrluneEntityUser.h"
#include "IOrluneFeature.h"
#include "OrluneFeatureType.h"

class ITeacherManager;

// Keeps at most one feature per kind for the running classroom: makes them
// on demand, hands every joining student to all of them, removes leaving
// students from all of them and stops them by kind or all at once.
// Features are always visited in ascending kind order.
class IOrluneFeatureManager {
public:
    virtual ~IOrluneFeatureManager() = default;

    // The feature held for the kind, made (with the references of the last
    // Initialize) when none is held; false for a kind that names no feature.
    virtual bool CreateFeature(orlune::FeatureType eType, std::shared_ptr<IOrluneFeature>& spFeature) = 0;
    // Stops the kind's feature, forgets its students and drops it; false
    // when none is held.
    virtual bool Stop(orlune::FeatureType eType) = 0;
    virtual bool StopAll() = 0;
    // False, without a log and without touching spFeature, when none is held.
    virtual bool Get(orlune::FeatureType eType, std::shared_ptr<IOrluneFeature>& spFeature) = 0;
    // The classroom and teacher manager that features made from now on get.
    virtual bool Initialize(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom,
                            const std::shared_ptr<ITeacherManager>& spTeacherManager) = 0;
    virtual bool AddUser(std::shared_ptr<IOrluneEntityUser> spUser) = 0;
    virtual bool RemoveUser(std::shared_ptr<IOrluneEntityUser> spUser) = 0;
    virtual bool RemoveUser(const std::string& strId) = 0;
};
