#include "OrluneFeatureWakeOnLAN.h"

#include "OrluneGuard.h"
#include "OrluneMessageFactory.h"

COrluneFeatureWakeOnLAN::COrluneFeatureWakeOnLAN(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                                 const std::shared_ptr<IOrluneEntityClassroom>& spClassroom)
    : COrluneFeatureBase(spTeacherManager, spClassroom) {}

orlune::FeatureType COrluneFeatureWakeOnLAN::GetType() const {
    return orlune::eFeatureWakeOnLAN;
}

bool COrluneFeatureWakeOnLAN::Run() {
    return RunOneShot("COrluneFeatureWakeOnLAN", weak_from_this(), false);
}

bool COrluneFeatureWakeOnLAN::Stop() {
    return true;
}

bool COrluneFeatureWakeOnLAN::GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) {
    return ORLUNE_GUARDED(false, [&] {
        spMessage = COrluneMessageFactory::CreateMessage(orlune::eEventWakeOnLAN);
        return static_cast<bool>(spMessage);
    });
}
