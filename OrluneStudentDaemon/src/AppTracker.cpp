#include "AppTracker.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include <QSocketNotifier>

#include "IStartGate.h"
#include "OrluneLogger.h"
#include "processes/AppManager.h"
#include "settings/OrluneMachineFile.h"
#include "queue/OrluneMainQueue.h"
#include "logging/OrluneSystemLog.h"
#include "processes/ProcessHandler.h"

namespace {

void DeleteNotifier(QSocketNotifier* pNotifier) {
    if (pNotifier != nullptr) {
        pNotifier->setEnabled(false);
        QObject::disconnect(pNotifier, nullptr, nullptr, nullptr);
        pNotifier->deleteLater();
    }
}

void Trace(const std::string& strLine) {
    orlune::WriteSystemLog(strLine);
}

}  // namespace

AppTracker::AppTracker(std::string strMachineFilePath, std::chrono::milliseconds pollInterval,
                       CRestartPacing::CSettings pacing, std::chrono::milliseconds silenceGrace)
    : m_strMachineFilePath(std::move(strMachineFilePath)),
      m_pollInterval(pollInterval),
      m_pacing(pacing),
      m_silence(silenceGrace),
      m_pExitNotifier(nullptr, &DeleteNotifier),
      m_pAlive(std::make_shared<bool>(true)) {
    LoadPreferences();
}

AppTracker::~AppTracker() {
    *m_pAlive = false;
    if (m_pGate != nullptr) {
        m_pGate->SetReopenedHandler({});
    }
    DisableCallback();
}

void AppTracker::SetStartGate(IStartGate* pGate) {
    if (m_pGate != nullptr) {
        m_pGate->SetReopenedHandler({});
    }
    m_pGate = pGate;
    if (m_pGate != nullptr) {
        m_pGate->SetReopenedHandler([this] {
            // Only a decision that the gate ended is taken again.
            if (m_bHeldBack && m_currentUser && m_nTrackingPid == 0) {
                ++m_nGeneration;
                TrackApp();
            }
        });
    }
}

void AppTracker::LoadPreferences() {
    const auto type = COrluneMachineFile::Load(m_strMachineFilePath).GetInteger("StartupType");
    m_nPreferenceType = type ? static_cast<int>(*type < 0 || *type > 2 ? 2 : *type) : 0;
}

void AppTracker::StartTrackingForUser(const CConsoleUser& user) {
    Trace("Running agent loader for user: " + user.strName);
    Trace("Current username: " + user.strName);
    if (!m_currentUser || m_currentUser->strName != user.strName) {
        // Another user's copies: their ends so far say nothing about this one.
        m_pacing.Reset();
        m_bStartAfresh = false;
    } else if (!user.strDisplay.empty() && user.strDisplay != m_currentUser->strDisplay) {
        // The copies that ended so far had no display to open: neither their
        // quick ends nor (when none runs now) this login's start count.
        Trace("the session of user " + user.strName + " has display " + user.strDisplay + " now");
        m_pacing.Reset();
        m_bStartAfresh = true;
        if (m_nTrackingPid == 0) {
            m_loggedInUsers.erase(user.strName);
        } else {
            m_nFoundWithoutDisplay = m_nTrackingPid;
        }
    }
    m_currentUser = user;
    // A decision for an earlier user (or an earlier one for this user) ends here.
    ++m_nGeneration;
    TrackApp();
}

void AppTracker::StopTrackingForUser(const CConsoleUser& user) {
    DisableCallback();
    if (m_currentUser && m_currentUser->strName == user.strName) {
        ++m_nGeneration;
    }
    AppManager::KillAppForUser(user.nUid);
}

bool AppTracker::IsAppRunningForUser(uid_t nUid) const {
    return ProcessHandler::GetProcessForUser(AppManager::GetApplicationPath(), nUid).has_value();
}

void AppTracker::HeardFrom(pid_t nPid) {
    m_silence.HeardFrom(nPid, std::chrono::steady_clock::now());
}

void AppTracker::ResumeAppForUser(const CConsoleUser& user) {
    m_strResumeUser = user.strName;
}

void AppTracker::CurrentUserLoggedOut() {
    if (!m_currentUser) {
        return;
    }
    m_loggedInUsers.erase(m_currentUser->strName);
    m_strRestartUser.clear();
    // Nobody is at the console now: nothing is started or watched for anyone.
    ++m_nGeneration;
    DisableCallback();
    m_currentUser.reset();
    m_pacing.Reset();
    m_bStartAfresh = false;
}

void AppTracker::TrackApp() {
    Trace("will begin tracking app for username: " + (m_currentUser ? m_currentUser->strName : std::string()));
    if (!m_currentUser) {
        return;
    }
    m_bHeldBack = false;
    LoadPreferences();
    Trace("tracking app");
    const std::string strApp = AppManager::GetApplicationPath();
    if (const auto nPid = ProcessHandler::GetProcessForUser(strApp, m_currentUser->nUid)) {
        m_strResumeUser.clear();
        m_strRestartUser.clear();
        Found(*nPid);
        return;
    }
    if (EndReplacedCopies()) {
        return;
    }
    Trace("pid is 0 for user " + m_currentUser->strName);
    const bool bResume = m_strResumeUser == m_currentUser->strName;
    m_strResumeUser.clear();
    const bool bRestart = m_strRestartUser == m_currentUser->strName && m_nRestartsLeft > 0;
    bool bStarted = false;
    if (bRestart) {
        Trace("Restarting app after its program was replaced for user: " + m_currentUser->strName);
        bStarted = Start();
        m_nRestartsLeft -= bStarted ? 1 : 0;
    } else if (bResume) {
        Trace("Resuming app for user: " + m_currentUser->strName);
        bStarted = Start();
        if (!bStarted) {
            // Owed still, once the gate lets it through.
            m_strResumeUser = m_currentUser->strName;
        }
    } else if (m_nPreferenceType == 0) {
        bStarted = Start();
        Trace("preference is 0");
    } else if (m_nPreferenceType == 1) {
        Trace("preference is 1");
        if (m_loggedInUsers.count(m_currentUser->strName) != 0) {
            return;
        }
        bStarted = Start();
    } else {
        Trace("preference is 2");
        return;
    }
    if (bStarted) {
        Poll(m_nGeneration, static_cast<int>(orlune::limits::kAppPolls));
    }
}

bool AppTracker::EndReplacedCopies() {
    const auto replaced = ProcessHandler::GetPidsOfReplaced(AppManager::GetApplicationPath(), m_currentUser->nUid);
    if (replaced.empty()) {
        return false;
    }
    Trace("the application's program was replaced while pid " + std::to_string(replaced.front()) +
          " ran it; ending it for user " + m_currentUser->strName);
    m_strRestartUser = m_currentUser->strName;
    m_nRestartsLeft = static_cast<int>(orlune::limits::kReplacedRestarts);
    m_loggedInUsers.insert(m_currentUser->strName);
    EnableCallbackForPid(replaced.front());
    m_bEndingReplaced = m_nTrackingPid == replaced.front();
    AppManager::KillAppForUser(m_currentUser->nUid);
    return true;
}

bool AppTracker::Start() {
    m_bHeldBack = false;
    if (m_pGate != nullptr) {
        if (const auto why = m_pGate->WhyNotNow(*m_currentUser)) {
            Trace("not starting the app for user " + m_currentUser->strName + ": " + *why);
            m_bHeldBack = true;
            return false;
        }
    }
    if (m_bStartAfresh) {
        m_bStartAfresh = false;
        Trace("starting the app afresh for user " + m_currentUser->strName + " now that the session has a display");
        AppManager::StartApplicationAfreshForUser(m_currentUser->strName);
    } else {
        AppManager::StartApplicationForUser(m_currentUser->strName);
    }
    return true;
}

void AppTracker::Poll(unsigned nGeneration, int nLeft) {
    std::weak_ptr<bool> alive = m_pAlive;
    orlune::COrluneMainQueue::After(static_cast<int>(m_pollInterval.count()), [this, alive, nGeneration, nLeft] {
        const auto pAlive = alive.lock();
        if (!pAlive || !*pAlive || nGeneration != m_nGeneration || !m_currentUser) {
            return;
        }
        if (const auto nPid =
                ProcessHandler::GetProcessForUser(AppManager::GetApplicationPath(), m_currentUser->nUid)) {
            Found(*nPid);
            return;
        }
        if (nLeft > 1) {
            Poll(nGeneration, nLeft - 1);
            return;
        }
        // A start that never showed a copy (no display to open: it ends
        // before the first look) counts as a copy that ended at once, so such
        // starts are paced as those are instead of repeated for ever.
        const std::chrono::milliseconds pause = m_pacing.OnEnded(std::chrono::milliseconds::zero());
        if (pause.count() == 0) {
            TrackApp();
            return;
        }
        Trace("no copy of the application appeared after its start " + std::to_string(m_pacing.GetQuickEnds()) +
              " times in a row; deciding again in " + std::to_string(pause.count()) + " ms");
        DecideAfter(pause);
    });
}

void AppTracker::Found(pid_t nPid) {
    orlune::LogInfo("Got pid " + std::to_string(nPid) + " for user: " + m_currentUser->strName);
    m_loggedInUsers.insert(m_currentUser->strName);
    EnableCallbackForPid(nPid);
    if (m_nTrackingPid == nPid) {
        orlune::LogInfo("Student app is running with pid " + std::to_string(nPid));
        // The copy's end and its silence are watched on the daemon's main loop.
        orlune::LogInfo("Background queue: main event loop, pidfd of pid " + std::to_string(nPid));
    }
}

void AppTracker::EnableCallbackForPid(pid_t nPid) {
    Trace("enabling callback for user " + m_currentUser->strName + " and pid: " + std::to_string(nPid));
    // One watch per daemon: a new one replaces the old.
    DisableCallback();
    const int nPidFd = ProcessHandler::OpenPidFd(nPid);
    if (nPidFd < 0) {
        // Gone already: decide again.
        orlune::COrluneMainQueue::Post([this, alive = std::weak_ptr<bool>(m_pAlive), nGeneration = m_nGeneration] {
            const auto pAlive = alive.lock();
            if (pAlive && *pAlive && nGeneration == m_nGeneration) {
                TrackApp();
            }
        });
        return;
    }
    m_nPidFd = nPidFd;
    m_nTrackingPid = nPid;
    m_watchedSince = std::chrono::steady_clock::now();
    m_silence.Watch(nPid, m_watchedSince);
    m_pExitNotifier.reset(new QSocketNotifier(nPidFd, QSocketNotifier::Read));
    QObject::connect(m_pExitNotifier.get(), &QSocketNotifier::activated, [this] { OnExit(); });
    WatchSilence();
}

void AppTracker::WatchSilence() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_silence.GetDeadline() -
                                                                            std::chrono::steady_clock::now());
    orlune::COrluneMainQueue::After(static_cast<int>(std::max<std::int64_t>(left.count(), 0)) + 1,
                                    [this, alive = std::weak_ptr<bool>(m_pAlive), nWatch = m_nWatch] {
                                        const auto pAlive = alive.lock();
                                        if (pAlive && *pAlive) {
                                            OnSilenceChecked(nWatch);
                                        }
                                    });
}

void AppTracker::OnSilenceChecked(unsigned nWatch) {
    if (nWatch != m_nWatch || m_nTrackingPid == 0 || m_bEndingReplaced || !m_currentUser) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_silence.IsSilent(now) || m_nPreferenceType != 0) {
        // Heard meanwhile, or a type that lets the user end the copy anyway:
        // looked at again at the next grace's end.
        if (m_silence.IsSilent(now)) {
            m_silence.Forgive(now);
        }
        WatchSilence();
        return;
    }
    Trace("no word from pid " + std::to_string(m_nTrackingPid) + " for user " + m_currentUser->strName + " in " +
          std::to_string(m_silence.SilentFor(now).count() / 1000) + " s; ending it");
    // Its end comes through the watch, and the decision follows as after any end.
    AppManager::EndProcess(m_nTrackingPid, m_currentUser->nUid);
}

void AppTracker::OnExit() {
    Trace("terminated process with pid: " + std::to_string(m_nTrackingPid));
    const auto lifetime =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_watchedSince);
    const bool bEndedReplaced = m_bEndingReplaced;
    const bool bHadNoDisplay = m_nFoundWithoutDisplay != 0 && m_nFoundWithoutDisplay == m_nTrackingPid;
    m_nFoundWithoutDisplay = 0;
    DisableCallback();
    ++m_nGeneration;
    if (bEndedReplaced) {
        // Ended by the tracker, not a copy that failed.
        TrackApp();
        return;
    }
    const std::chrono::milliseconds pause = m_pacing.OnEnded(lifetime);
    if (bHadNoDisplay && m_pacing.GetQuickEnds() > 0 && m_currentUser) {
        // Started before the session had a display and soon ended: it did
        // not serve this login.
        m_loggedInUsers.erase(m_currentUser->strName);
    }
    if (pause.count() == 0) {
        TrackApp();
        return;
    }
    Trace("the application ended soon after its start " + std::to_string(m_pacing.GetQuickEnds()) +
          " times in a row; deciding again in " + std::to_string(pause.count()) + " ms");
    DecideAfter(pause);
}

void AppTracker::DecideAfter(std::chrono::milliseconds pause) {
    // A new user, a reload or a logout meanwhile decides at once and ends this wait.
    orlune::COrluneMainQueue::After(static_cast<int>(pause.count()),
                                    [this, alive = std::weak_ptr<bool>(m_pAlive), nGeneration = m_nGeneration] {
                                        const auto pAlive = alive.lock();
                                        if (pAlive && *pAlive && nGeneration == m_nGeneration) {
                                            TrackApp();
                                        }
                                    });
}

void AppTracker::DisableCallback() {
    if (m_nTrackingPid != 0) {
        Trace("Disabled callbacks for user: " + (m_currentUser ? m_currentUser->strName : std::string()));
    }
    m_pExitNotifier.reset();
    if (m_nPidFd >= 0) {
        ::close(m_nPidFd);
        m_nPidFd = -1;
    }
    m_nTrackingPid = 0;
    m_silence.Stop();
    m_bEndingReplaced = false;
    ++m_nWatch;
}
