#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "IOrluneFeatureShowcase.h"
#include "OrluneBaseQueue.h"
#include "OrluneFeatureBase.h"

// One student's screen shown to the teacher and to the other students.
//
// Run picks the presenter (the selected connected student whose id sorts
// first; the connected student whose id sorts first when none is selected)
// and makes every connected student of the classroom a student of the
// feature: they are the audience the showcase start (65) goes to, and the
// students the teacher core reads back to address the showcase stop (66).
// Students who join while it runs are sent the same start. A run that fails
// leaves no presenter, no audience and the feature Stopped.
//
// When the presenter leaves, the showcase stops (the audience is sent the
// stop). The removal may come from a thread that holds the teacher manager's
// lock, so that stop runs on a worker thread of the feature, started on
// first need.
class COrluneFeatureShowcase : public IOrluneFeatureShowcase,
                               public COrluneFeatureBase,
                               public std::enable_shared_from_this<COrluneFeatureShowcase> {
public:
    // The presenter's student application serves its screen on this port.
    static constexpr std::uint16_t kShowcasePort = 60003;

    COrluneFeatureShowcase(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                           const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    ~COrluneFeatureShowcase() override = default;

    orlune::FeatureType GetType() const override;
    bool Run() override;
    bool Stop() override;
    using COrluneFeatureBase::RemoveUser;
    bool RemoveUser(const std::string& strId) override;
    // The showcase start naming the presenter; false once the presenter is
    // gone (or before a run).
    bool GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) override;
    bool OnAddedUsers(const UserList& vecUsers) override;

    std::string GetPresenterId() override;

private:
    bool RunLocked();
    // The steps of a run from the choice of the presenter on.
    bool StartLocked(ITeacherManager& teacherManager);
    void StopForPresenterLeaving(std::uint64_t nRun);

    std::recursive_mutex m_mutexCommand;
    std::string m_strPresenterId;
    // Counts runs, so that a stop queued for one run never ends a later one.
    std::uint64_t m_nRun = 0;
    // The start was handed to the teacher core and no stop has followed.
    bool m_bCommandActive = false;
    // Declared last: destroyed (and its worker joined) first.
    std::unique_ptr<COrluneBaseQueue<std::uint64_t>> m_upPresenterQueue;
};
