#pragma once

#include <memory>
#include <mutex>

#include "IOrluneFeatureControl.h"
#include "OrluneFeatureBase.h"

// Shut down, restart or log off: a one-shot feature. Each Run hands one
// control message to the teacher core for the selected students (every
// student when none is selected), connected ones only: a student who is not
// connected has no current MCS id to address. The feature stays Stopped.
class COrluneFeatureControl : public IOrluneFeatureControl,
                              public COrluneFeatureBase,
                              public std::enable_shared_from_this<COrluneFeatureControl> {
public:
    COrluneFeatureControl(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                          const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    ~COrluneFeatureControl() override = default;

    orlune::FeatureType GetType() const override;
    bool Run() override;
    // Nothing to stop: always true.
    bool Stop() override;
    bool SetControlType(orlune::ControlCommand eCommand) override;
    orlune::ControlCommand GetControlType() override;
    bool GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) override;

private:
    std::recursive_mutex m_mutexCommand;
    orlune::ControlCommand m_eCommand = orlune::eControlShutDown;
};
