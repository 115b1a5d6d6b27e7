#pragma once

#include <memory>

#include "IOrluneEntityClassroom.h"
#include "IOrluneFeature.h"
#include "ITeacherManager.h"
#include "OrluneFeatureType.h"

// The only place where feature objects are made.
class COrluneFeatureFactory {
public:
    COrluneFeatureFactory() = delete;

    // A new feature of the kind, owned by a shared pointer (so that it can
    // hand itself to the teacher manager), holding both references as given;
    // empty, without a log, for a value that names no feature.
    static std::shared_ptr<IOrluneFeature> Create(orlune::FeatureType eType,
                                                  const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                                  const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
};
