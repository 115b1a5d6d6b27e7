#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "IOrluneFeatureDemo.h"
#include "OrluneFeatureBase.h"

// The teacher's screen shown on the students' screens. The feature keeps the
// display option, the display index and a demo id drawn once per object,
// and decides which message the teacher core sends:
//   - before any Initialize there is none (the core refuses the command);
//   - after the first Initialize, the demo start (50);
//   - after each later Initialize, one change of the display option (52),
//     then the demo start again.
// A student who joins a running demo is always sent the demo start with the
// current option: a change alone would not let it connect. A pending change
// stays pending for the next Run.
// Run on a running demo re-sends the current command to all its students;
// Run on a demo that is not running always sends the demo start.
// A Run that fails leaves the demo as it was: one that was not running is
// Stopped again with the students it held before, one that runs keeps
// running with the display option its students show.
class COrluneFeatureDemo : public IOrluneFeatureDemo,
                           public COrluneFeatureBase,
                           public std::enable_shared_from_this<COrluneFeatureDemo> {
public:
    COrluneFeatureDemo(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                       const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    ~COrluneFeatureDemo() override = default;

    orlune::FeatureType GetType() const override;
    // Neither value is checked: the connector manager refuses a display it
    // cannot capture when it starts the demo sender.
    bool Initialize(IDemoData::eDisplayOption eOption, std::uint8_t nDisplayIndex) override;
    bool GetDisplayOption(IDemoData::eDisplayOption& eOption) override;
    std::uint8_t GetDisplayIndex() const override;
    bool Run() override;
    bool Stop() override;
    bool GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) override;
    bool OnAddedUsers(const UserList& vecUsers) override;

    std::uint32_t GetDemoId() const { return m_nDemoId; }

private:
    enum CommandMode : std::uint32_t {
        eModeNone = 0,
        eModeStart = 1,
        eModePreferences = 2,
    };

    // The two courses of Run, under the run lock.
    bool RunStopped(ITeacherManager& teacherManager);
    bool RunStarted(ITeacherManager& teacherManager);
    // The current command to every student of the demo; on success the
    // option it carried is the one the students show.
    bool SendToAll(ITeacherManager& teacherManager, const UserList& vecUsers);
    std::shared_ptr<COrluneMessageBase> MakeStartMessage() const;
    std::shared_ptr<COrluneMessageBase> MakePreferencesMessage() const;

    std::recursive_mutex m_mutexCommand;
    // Full screen until the first Initialize; nobody reads it earlier.
    IDemoData::eDisplayOption m_eDisplayOption = IDemoData::eFullScreen;
    // The option of the last command that reached every student.
    IDemoData::eDisplayOption m_eShownOption = IDemoData::eFullScreen;
    const std::uint32_t m_nDemoId;
    CommandMode m_eMode = eModeNone;
    // Read without the command lock.
    std::atomic<std::uint8_t> m_nDisplayIndex{0};
    // Set while a late start is in the teacher core.
    bool m_bLateStart = false;
};
