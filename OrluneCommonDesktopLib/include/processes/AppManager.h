#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Starts the student application for a user and ends that user's copies.
//
// Starting runs the launch command as an argument vector (no shell), with
// every "{user}" in it replaced by the user name; by default
//   systemctl --user --machine={user}@.host start orlune-student.service
// The name must be in the password database and hold only the characters of
// a user name; otherwise nothing is run (WARNING). The command is not waited for.
//
// A fresh start first runs the reset command the same way, by default
//   systemctl --user --machine={user}@.host reset-failed orlune-student.service
// and the launch command once it has ended (or was ended after
// kResetCommandBound): the unit's failed state and its count of starts are
// cleared, so the user's service manager does not refuse the start for the
// starts it made before (see the unit's StartLimitBurst). Not waited for either.
//
// Killing sends SIGTERM to the user's copies only (of the program at the
// application path, or of a former file there that an upgrade replaced), and SIGKILL to those still
// running after the grace time; it returns at once (the second step runs on
// the main queue's timer), so the caller never blocks.
// Any thread for the settings; the operations on the main thread.
class AppManager {
public:
    static std::vector<std::string> DefaultLaunchCommand();
    static std::vector<std::string> DefaultResetCommand();

    static void SetLaunchCommand(std::vector<std::string> command);
    static std::vector<std::string> GetLaunchCommand();
    // Empty: a fresh start is a plain one.
    static void SetResetCommand(std::vector<std::string> command);
    static void SetKillGrace(std::chrono::milliseconds grace);
    static void SetApplicationPath(const std::string& strPath);
    static std::string GetApplicationPath();
    static void ResetSettings();

    // The vector that would be run for the user; empty when the name is refused.
    static std::vector<std::string> BuildLaunchCommand(const std::string& strUser);
    static bool StartApplicationForUser(const std::string& strUser);
    // Main thread (the launch follows on the main loop).
    static bool StartApplicationAfreshForUser(const std::string& strUser);
    static void KillAppForUser(uid_t nUid);
    // Ends one process of the user the same way (nothing when the id no
    // longer names a process of that user).
    static void EndProcess(pid_t nPid, uid_t nUid);
};
