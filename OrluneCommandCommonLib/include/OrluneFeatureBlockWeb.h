#pragma once

#include <memory>
#include <mutex>

#include "IOrluneFeatureBlockWeb.h"
#include "OrluneFeatureBase.h"

// Web blocking: a continuing feature whose command is the web-filter start;
// students who join while it runs are sent it too. Stopping makes the
// teacher core send the web-filter stop to the feature's students.
class COrluneFeatureBlockWeb : public IOrluneFeatureBlockWeb,
                               public COrluneFeatureBase,
                               public std::enable_shared_from_this<COrluneFeatureBlockWeb> {
public:
    COrluneFeatureBlockWeb(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                           const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    ~COrluneFeatureBlockWeb() override = default;

    orlune::FeatureType GetType() const override;
    bool Run() override;
    bool Stop() override;
    bool GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) override;
    bool OnAddedUsers(const UserList& vecUsers) override;

private:
    std::recursive_mutex m_mutexCommand;
};
