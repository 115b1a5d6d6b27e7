#pragma once

#include <memory>
#include <mutex>

#include "IOrluneFeatureLiveView.h"
#include "OrluneFeatureBase.h"

// Live view: a continuing feature whose command is the live-view start
// (JPEG quality 80, at most one frame a second). Students who join while it
// runs become its students (and get the stop) but are sent no start.
class COrluneFeatureLiveView : public IOrluneFeatureLiveView,
                               public COrluneFeatureBase,
                               public std::enable_shared_from_this<COrluneFeatureLiveView> {
public:
    COrluneFeatureLiveView(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                           const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    ~COrluneFeatureLiveView() override = default;

    orlune::FeatureType GetType() const override;
    bool Run() override;
    bool Stop() override;
    bool GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) override;
    bool OnAddedUsers(const UserList& vecUsers) override;

private:
    std::recursive_mutex m_mutexCommand;
};
