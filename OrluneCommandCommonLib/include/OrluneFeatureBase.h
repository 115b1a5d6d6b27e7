#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneEntityClassroom.h"
#include "IOrluneFeature.h"
#include "ITeacherManager.h"
#include "OrluneMessageBase.h"
#include "OrluneStateMachine.h"

// What every feature shares: its running state, its students (a map by
// student id, connected students only), weak references to the teacher
// manager and to the started classroom, and the run, stop and late-start
// procedures the concrete features are built from.
//
// Locks, always taken in this order and never the other way round:
//   run lock      serialises Run, Stop and the late start of one feature,
//                 so that a stop never overtakes a start still on its way;
//                 it is held across the call into the teacher manager, and
//                 nothing the teacher manager calls back takes it;
//   (the teacher manager's lock; the feature manager never calls a feature
//   while it holds its own lock)
//   command lock  of the concrete feature, guards its settings; held only
//                 while they are read or written;
//   feature lock  guards the student map; held only while the map is read
//                 or written (and while the classroom lists its students).
// No hook and no teacher-manager call runs while the command lock or the
// feature lock is held, so the teacher manager may call GetCommandMessage
// and GetUsers back from any thread, and a student may be removed (even by
// a thread holding the teacher manager's lock) while a feature runs.
class COrluneFeatureBase : public virtual IOrluneFeature, public COrluneStateMachine {
public:
    using UserList = std::vector<std::shared_ptr<IOrluneEntityUser>>;

    // Either reference may be empty; both are kept weak.
    COrluneFeatureBase(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                       const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    ~COrluneFeatureBase() override = default;

    COrluneFeatureBase(const COrluneFeatureBase&) = delete;
    COrluneFeatureBase& operator=(const COrluneFeatureBase&) = delete;

    // 0: a feature of no kind. Every concrete feature gives its own.
    orlune::FeatureType GetType() const override;
    bool AddUser(std::shared_ptr<IOrluneEntityUser> spUser) override;
    // Adds the connected students not held yet (null entries are logged and
    // skipped). While Started, OnAddedUsers then gets exactly the students
    // this call added (possibly none), after the feature lock is released.
    bool AddUsers(const UserList& vecUsers) override;
    bool RemoveUser(std::shared_ptr<IOrluneEntityUser> spUser) override;
    // Removing the last student makes the feature Stopped; nothing is sent.
    bool RemoveUser(const std::string& strId) override;
    // Forgets every student; the state stays as it is.
    bool RemoveAllUsers() override;
    bool GetUser(const std::string& strId, std::shared_ptr<IOrluneEntity>& spUser) const override;
    bool GetUsers(UserList& vecUsers) const override;
    // Both false: every concrete feature has its own.
    bool Run() override;
    bool Stop() override;
    std::uint32_t GetRunningState() override;

    // The message the teacher core sends when this feature's command starts;
    // called back from inside ITeacherManager::StartCommand. Base: false.
    virtual bool GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage);
    // Lets a running feature reach students who joined it. Base: true.
    virtual bool OnAddedUsers(const UserList& vecUsers);

    // Chooses the students of a starting feature: the selected connected
    // students of the classroom, or every connected student when none is
    // selected. Sets Starting; fills vecUsers (emptied first) with every
    // student the feature then holds. On failure logs why and sets Stopped.
    bool SetupUsers(UserList& vecUsers);
    // Hands this feature's command for these students to the teacher
    // manager; refused unless Started.
    bool StartCommand(std::shared_ptr<IOrluneFeature> spFeature, const UserList& vecUsers);
    bool GetTeacherManager(std::shared_ptr<ITeacherManager>& spTeacherManager) const;
    bool GetClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const;

protected:
    // Unlocked cores; the caller holds the feature lock.
    bool internalAddUsers(const UserList& vecUsers, UserList& vecAdded);
    bool internalGetUsers(UserList& vecUsers) const;

    // The run of a continuing feature: refused unless Stopped; sets up the
    // students, becomes Started and starts the command for all of them.
    // A start that fails is undone (see StartFromStopped). strClass names
    // the feature in its log lines.
    bool RunContinuing(const std::string& strClass, const std::weak_ptr<IOrluneFeature>& wpSelf);
    // The stop of a continuing feature: refused unless Started; becomes
    // Stopped and stops the command (the students stay for the teacher
    // manager to address the stop).
    bool StopContinuing(const std::string& strClass, const std::weak_ptr<IOrluneFeature>& wpSelf);
    // The late start of a continuing feature: the command for the students
    // who just joined.
    bool LateStart(const std::weak_ptr<IOrluneFeature>& wpSelf, const UserList& vecUsers);
    // The one-shot run: the command goes to the selected students (all when
    // none is selected); the feature stays Stopped. bConnectedOnly drops the
    // students who are not connected. With nobody left to send to the run
    // fails and nothing reaches the teacher manager.
    bool RunOneShot(const std::string& strClass, const std::weak_ptr<IOrluneFeature>& wpSelf, bool bConnectedOnly);

    // The start of a feature that is Stopped, under the run lock. When start
    // fails (or throws), the feature is left as it was: Stopped, holding
    // exactly the students it held before, so that neither the windows nor
    // a later run take the failed start for a running feature.
    bool StartFromStopped(const std::function<bool()>& start);

    // Started when the feature still holds a student (a removal may have
    // emptied it since SetupUsers), else Stopped; under the feature lock.
    bool SetStartedIfHeld();
    // Adds connected students without the late-start hook.
    bool AddUsersQuietly(const UserList& vecUsers);

    std::mutex& GetRunLock() { return m_mutexRun; }

    // A shared pointer to the feature itself; throws std::bad_weak_ptr for a
    // feature that no shared pointer owns.
    static std::shared_ptr<IOrluneFeature> Self(const std::weak_ptr<IOrluneFeature>& wpSelf);

private:
    bool SetupUsersLocked(UserList& vecUsers);
    // Stopped, holding only those of vecKept it still holds.
    void AbandonStart(const UserList& vecKept);

    std::mutex m_mutexRun;
    mutable std::recursive_mutex m_mutexFeature;
    std::map<std::string, std::shared_ptr<IOrluneEntityUser>> m_mapUsers;
    std::weak_ptr<ITeacherManager> m_wpTeacherManager;
    std::weak_ptr<IOrluneEntityClassroom> m_wpClassroom;
};
