#pragma once

#include <memory>
#include <mutex>

#include "IOrluneFeatureWakeOnLAN.h"
#include "OrluneFeatureBase.h"

// Wake-on-LAN: a one-shot feature. Each Run hands the teacher core the
// selected students (every student when none is selected), connected or not,
// since a switched-off computer is exactly what it wakes. The command
// message is a local event that is never sent. The feature stays Stopped.
class COrluneFeatureWakeOnLAN : public IOrluneFeatureWakeOnLAN,
                                public COrluneFeatureBase,
                                public std::enable_shared_from_this<COrluneFeatureWakeOnLAN> {
public:
    COrluneFeatureWakeOnLAN(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                            const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    ~COrluneFeatureWakeOnLAN() override = default;

    orlune::FeatureType GetType() const override;
    bool Run() override;
    // Nothing to stop: always true.
    bool Stop() override;
    bool GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) override;
};
