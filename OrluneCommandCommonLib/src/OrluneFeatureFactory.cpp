#include "OrluneFeatureFactory.h"

#include "OrluneFeatureBlankScreen.h"
#include "OrluneFeatureBlockWeb.h"
#include "OrluneFeatureControl.h"
#include "OrluneFeatureDemo.h"
#include "OrluneFeatureLiveView.h"
#include "OrluneFeatureShowcase.h"
#include "OrluneFeatureWakeOnLAN.h"
#include "OrluneGuard.h"

std::shared_ptr<IOrluneFeature> COrluneFeatureFactory::Create(
    orlune::FeatureType eType, const std::shared_ptr<ITeacherManager>& spTeacherManager,
    const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) {
    return ORLUNE_GUARDED(std::shared_ptr<IOrluneFeature>(), [&]() -> std::shared_ptr<IOrluneFeature> {
        switch (eType) {
            case orlune::eFeatureDemo:
                return std::make_shared<COrluneFeatureDemo>(spTeacherManager, spClassroom);
            case orlune::eFeatureShowcase:
                return std::make_shared<COrluneFeatureShowcase>(spTeacherManager, spClassroom);
            case orlune::eFeatureBlankScreen:
                return std::make_shared<COrluneFeatureBlankScreen>(spTeacherManager, spClassroom);
            case orlune::eFeatureBlockWeb:
                return std::make_shared<COrluneFeatureBlockWeb>(spTeacherManager, spClassroom);
            case orlune::eFeatureLiveView:
                return std::make_shared<COrluneFeatureLiveView>(spTeacherManager, spClassroom);
            case orlune::eFeatureControl:
                return std::make_shared<COrluneFeatureControl>(spTeacherManager, spClassroom);
            case orlune::eFeatureWakeOnLAN:
                return std::make_shared<COrluneFeatureWakeOnLAN>(spTeacherManager, spClassroom);
            default:
                return {};
        }
    });
}
