#include "OrluneFeatureControl.h"

#include <string>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageFactory.h"

COrluneFeatureControl::COrluneFeatureControl(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                             const std::shared_ptr<IOrluneEntityClassroom>& spClassroom)
    : COrluneFeatureBase(spTeacherManager, spClassroom) {}

orlune::FeatureType COrluneFeatureControl::GetType() const {
    return orlune::eFeatureControl;
}

bool COrluneFeatureControl::Run() {
    return RunOneShot("COrluneFeatureControl", weak_from_this(), true);
}

bool COrluneFeatureControl::Stop() {
    return true;
}

bool COrluneFeatureControl::SetControlType(orlune::ControlCommand eCommand) {
    return ORLUNE_GUARDED(false, [&] {
        switch (eCommand) {
            case orlune::eControlShutDown:
            case orlune::eControlRestart:
            case orlune::eControlLogOff:
                break;
            default:
                // A student would act on whatever number it is sent.
                orlune::LogError("COrluneFeatureControl::SetControlType - invalid control command " +
                                 std::to_string(static_cast<std::uint32_t>(eCommand)) + ".");
                return false;
        }
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        m_eCommand = eCommand;
        return true;
    });
}

orlune::ControlCommand COrluneFeatureControl::GetControlType() {
    std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
    return m_eCommand;
}

bool COrluneFeatureControl::GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        auto spControl =
            std::dynamic_pointer_cast<COrluneMessageControl>(COrluneMessageFactory::CreateMessage(orlune::eControl));
        if (!spControl) {
            return false;
        }
        spControl->m_eControlCommand = m_eCommand;
        spMessage = spControl;
        return true;
    });
}
