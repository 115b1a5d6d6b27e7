#include "UserHandler.h"

#include "AppTracker.h"
#include "logging/OrluneSystemLog.h"

UserHandler::UserHandler(IConsoleUserSource& source, AppTracker& tracker) : m_source(source), m_tracker(tracker) {
    orlune::WriteSystemLog("Creating UserHandler instance");
}

void UserHandler::StartTrackingUsers() {
    orlune::WriteSystemLog("STARTED TRACKING USERS");
    m_source.SetChangeHandler([this](const std::optional<CConsoleUser>& user) { OnConsoleChanged(user); });
    m_console = m_source.GetCurrentUser();
    SetCurrentUserName(m_console);
    orlune::WriteSystemLog("GOT USER(initial): " + (m_console ? m_console->strName : std::string()));
}

void UserHandler::OnConsoleChanged(const std::optional<CConsoleUser>& user) {
    m_console = user;
    if (!user) {
        m_tracker.CurrentUserLoggedOut();
        return;
    }
    SetCurrentUserName(user);
}

void UserHandler::SetCurrentUserName(const std::optional<CConsoleUser>& user) {
    orlune::WriteSystemLog("Current username: " + (m_current ? m_current->strName : std::string()) +
                           " New username: " + (user ? user->strName : std::string()));
    if (!user) {
        return;
    }
    orlune::WriteSystemLog("Changed user to: " + user->strName);
    if (m_current && m_current->strName != user->strName) {
        const bool bRunning = m_tracker.IsAppRunningForUser(m_current->nUid);
        m_users[m_current->strName] = bRunning;
        if (bRunning) {
            m_tracker.StopTrackingForUser(*m_current);
        }
    }
    const auto it = m_users.find(user->strName);
    if (it != m_users.end()) {
        orlune::WriteSystemLog("User " + user->strName + " was logged in before");
        if (it->second) {
            m_tracker.ResumeAppForUser(*user);
        }
        m_users.erase(it);
    }
    m_current = user;
    m_tracker.StartTrackingForUser(*user);
}

void UserHandler::ReloadUserTracking() {
    // Only for someone at the console: a reload while nobody is there starts nothing.
    if (m_console) {
        SetCurrentUserName(m_console);
    }
}
