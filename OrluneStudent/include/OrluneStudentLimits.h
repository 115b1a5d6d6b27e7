#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// The student application's limits: how long it waits for the helper, the
// system and the teacher, how long it tries to join again, and how much it
// writes to its log folder or reads from a system file. The owners take
// their figures from here (user interface sizes stay with the windows).
namespace orlune::limits {

// The privileged helper (CStudentAppDelegate, CStudentHelperController)
// The IPC layer's wait for the helper's reply: the helper may wait two
// minutes for an administrator before it answers.
inline constexpr std::chrono::milliseconds kHelperReplyTimeout = std::chrono::seconds{125};
// The controller's wait for the helper's installation (the installer's own two minutes and a margin).
inline constexpr std::chrono::milliseconds kHelperInstallWait = std::chrono::seconds{130};
// Added to the IPC layer's reply time, so that a reply it delivers is never beaten by the controller.
inline constexpr std::chrono::milliseconds kHelperReplyMargin = std::chrono::seconds{2};

// Classrooms (CStudentData, CStudentClassroomManager)
// How long a student left by its teacher tries to join again, with and without the internet.
inline constexpr std::chrono::seconds kRejoinTimeout{180};
inline constexpr std::chrono::seconds kRejoinNoInternetTimeout{600};
// How long a dismissed student is barred from joining the same teacher again.
inline constexpr std::chrono::seconds kDismissalBar{180};

// The system (CStudentSleepWatcher, CStudentData, CStudentScriptService)
// Wait for the classroom's leave before the machine sleeps: sleep is held no longer.
inline constexpr std::chrono::milliseconds kSleepLeaveTimeout = std::chrono::seconds{3};
// Bytes read of the machine's description file (it is a few lines).
inline constexpr std::size_t kMachineInfoFileBytes = 64 * 1024;
// Wait for the running copy to answer a second copy's call: a stuck copy does not hold the new one.
inline constexpr std::chrono::milliseconds kScriptCallTimeout = std::chrono::seconds{5};

// The log folder (CStudentAppDelegate)
// One log file's size before the next is begun, all of them together, and
// the free space left on the disk: logging cannot fill the user's disk.
inline constexpr std::uint32_t kLogFileBytes = 10 * 1024 * 1024;
inline constexpr std::uint32_t kLogFolderBytes = 50 * 1024 * 1024;
inline constexpr std::uint32_t kLogMinFreeBytes = 100 * 1024 * 1024;

}  // namespace orlune::limits
