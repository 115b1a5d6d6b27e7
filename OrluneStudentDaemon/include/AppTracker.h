#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CSilenceWatch.h"
#include "OrluneStudentDaemonLimits.h"
#include "machine/IConsoleUserSource.h"
#include "RestartPacing.h"

class IStartGate;
class QSocketNotifier;

// Keeps the student application running for the console user as the
// machine's "StartupType" asks (0 always, 1 once per login, 2 never; a
// missing file or key is 0; other values count as 2):
//
//   deciding  look for the user's copy; none: start it when the type says so
//   polling   look again every poll interval, up to kAppPolls times (a copy
//             found by the last look counts); none found: decide again, at
//             once or after a pause as for a copy that ended at once
//             (CRestartPacing), so a start that fails before it can be seen
//             (no display) is not repeated every few seconds
//   watching  a pidfd on the copy; its exit: decide again, at once, or
//             after a growing pause while copies keep ending soon after
//             they were found (CRestartPacing)
//
// A copy of a replaced program (the package was upgraded while it ran) is
// not the installed application: the decision ends it (SIGTERM, SIGKILL
// after the grace), watches it end and then starts the application whatever
// the type, since the user had it running. Such a start is tried at most
// kReplacedRestarts times until a copy is found, so a start that the user's
// service manager takes for a no-op (the old copy's unit not yet seen to
// end) is tried again, but never for good.
//
// The session's display named after the login (the copies started before it
// had none to open) is decided on at once, whatever pause or polls were
// running, with the quick ends forgotten and this login's start too (at once
// when no copy runs, else once the copy found before ends soon after);
// copies that still end at once are paced again. The first start after the
// display came is a fresh one (AppManager): the user's service manager
// forgets the starts its unit made without a display, so its own limit of
// starts does not refuse this one, nor the unit's own tries in the moment
// the display takes to reach that manager. The starts without a display stay
// paced by the unit's limit and by this tracker.
//
// With startup type 0 the watched copy must be heard from: the application
// tells the daemon that it runs every few seconds from its main loop (see
// OrluneDaemonHeartbeat.h). A copy not heard from for the silence grace since
// it was found or last spoke (stopped, stuck before its main loop, or a
// program of the user's that only runs the application's file) is ended
// (SIGTERM, SIGKILL after the grace) and the decision made again, so a copy
// that serves the user runs. The grace is many times the application's
// interval: only a main loop that has not turned for most of a minute, of
// no use in a lesson either, is taken for silent.
//
// No copy is started while the start gate says no (the machine shuts down,
// the user's session is closing): the decision ends there, without polls,
// until the next one (a new user, a reload, a display, an exit, or the gate
// reopening).
//
// One decision runs at a time: a new user, a reload, a display or an exit
// ends the polls of the previous one. "Seen during this login" is kept per user name
// and cleared at logout. Main thread only; nothing here blocks.
class AppTracker {
public:
    AppTracker(std::string strMachineFilePath,
               std::chrono::milliseconds pollInterval = orlune::limits::kAppPollInterval,
               CRestartPacing::CSettings pacing = {},
               std::chrono::milliseconds silenceGrace = orlune::limits::kSilenceGrace);
    ~AppTracker();
    AppTracker(const AppTracker&) = delete;
    AppTracker& operator=(const AppTracker&) = delete;

    // Asked before every start; none: every start goes ahead. The gate
    // outlives the tracker.
    void SetStartGate(IStartGate* pGate);

    void StartTrackingForUser(const CConsoleUser& user);
    // Stops watching and polling and ends the user's copies.
    void StopTrackingForUser(const CConsoleUser& user);
    bool IsAppRunningForUser(uid_t nUid) const;
    // The next decision for this user starts the application (once).
    void ResumeAppForUser(const CConsoleUser& user);
    // Nobody at the console: the user's login is over.
    void CurrentUserLoggedOut();

    // The user's application (of the process with that id) said something.
    void HeardFrom(pid_t nPid);

    int GetPreferenceType() const { return m_nPreferenceType; }
    pid_t GetTrackingPid() const { return m_nTrackingPid; }

private:
    void LoadPreferences();
    void TrackApp();
    void Poll(unsigned nGeneration, int nLeft);
    void Found(pid_t nPid);
    // Ends the user's copies of a replaced program; false when there are none.
    bool EndReplacedCopies();
    void EnableCallbackForPid(pid_t nPid);
    void DisableCallback();
    void OnExit();
    // Looks again at the silence grace's end of the watch it was armed for.
    void WatchSilence();
    void OnSilenceChecked(unsigned nWatch);
    void DecideAfter(std::chrono::milliseconds pause);
    // False when the gate held the start back.
    bool Start();

    const std::string m_strMachineFilePath;
    const std::chrono::milliseconds m_pollInterval;
    IStartGate* m_pGate = nullptr;
    // The last decision's start was held back by the gate.
    bool m_bHeldBack = false;
    std::optional<CConsoleUser> m_currentUser;
    int m_nPreferenceType = 0;
    std::set<std::string> m_loggedInUsers;
    std::string m_strResumeUser;
    // Whose copy of a replaced program was ended, and the starts still owed.
    std::string m_strRestartUser;
    int m_nRestartsLeft = 0;
    // The watched copy runs a replaced program and is being ended.
    bool m_bEndingReplaced = false;
    // The copy found before the session's display was named, still watched.
    pid_t m_nFoundWithoutDisplay = 0;
    // The session's display came since the last start: the next one is fresh.
    bool m_bStartAfresh = false;
    CRestartPacing m_pacing;
    // When the watched copy was found.
    std::chrono::steady_clock::time_point m_watchedSince;
    unsigned m_nGeneration = 0;
    // Counts the watches armed, so a silence check knows its own.
    unsigned m_nWatch = 0;
    CSilenceWatch m_silence;
    pid_t m_nTrackingPid = 0;
    int m_nPidFd = -1;
    std::unique_ptr<QSocketNotifier, void (*)(QSocketNotifier*)> m_pExitNotifier;
    std::shared_ptr<bool> m_pAlive;
};
