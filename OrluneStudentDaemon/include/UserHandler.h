#pragma once

#include <map>
#include <optional>
#include <string>

#include "machine/IConsoleUserSource.h"

class AppTracker;

// Follows the console user and hands each change to the application tracker.
// A user who leaves the console while the application runs for them has it
// ended, and gets it back when they return (fast user switching). Nobody at
// the console ends the current user's login for the tracker.
// Main thread only.
class UserHandler {
public:
    UserHandler(IConsoleUserSource& source, AppTracker& tracker);

    void StartTrackingUsers();
    void SetCurrentUserName(const std::optional<CConsoleUser>& user);
    void ReloadUserTracking();
    // The user now at the console (none while nobody is).
    std::optional<CConsoleUser> GetCurrentUser() const { return m_console; }

private:
    void OnConsoleChanged(const std::optional<CConsoleUser>& user);

    IConsoleUserSource& m_source;
    AppTracker& m_tracker;
    std::optional<CConsoleUser> m_current;  // the last user tracked
    std::optional<CConsoleUser> m_console;  // who is at the console now
    std::map<std::string, bool> m_users;
};
