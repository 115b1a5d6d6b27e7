// The student daemon: a root service started at boot. Keeps the student
// application running for the console user and serves the student
// application's questions and power commands.
//
// Options (tests): --run-dir=<folder> --machine-file-prefix=<folder>
// --student-app=<path> --launch=<arg> (repeated: the launch command, "{user}"
// replaced by the user name) --poll-interval-ms=<n> --kill-grace-ms=<n>
// --system-log=stdout (each system-log line on standard output instead, so a
// test that runs the daemon sees its decisions)
//
// --end-applications[=<grace ms>] (the package's removal, after the other
// options): ends every user's copies of the student application as the
// daemon recognises them (see CStudentAppRemoval.h), 10 s grace by default,
// and exits.
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "processes/AppManager.h"
#include "AppTracker.h"
#include "machine/CLogindConsoleUser.h"
#include "CLogindPowerControl.h"
#include "CLogindStartGate.h"
#include "CStudentAppRemoval.h"
#include "ipc/COrlunePolkitAuthority.h"
#include "CStudentDaemonService.h"
#include "OrluneCommandLineOption.h"
#include "ipc/OrluneIPCSettings.h"
#include "processes/OrluneInstalledPaths.h"
#include "OrluneFileLimit.h"
#include "OrluneLogger.h"
#include "settings/OrluneMachineFile.h"
#include "logging/OrluneSystemLog.h"
#include "UserHandler.h"

int main(int argc, char** argv) {
    using Option = orlune::COrluneCommandLineOption;
    QCoreApplication app(argc, argv);
    GetOrluneLogger()->StartConsoleLogging(orlune::eInfo);
    // Every connection holds a descriptor: run out of them where the system
    // says, not at the default soft limit.
    orlune::RaiseFileLimit();

    std::vector<std::string> launch;
    std::chrono::milliseconds pollInterval = orlune::limits::kAppPollInterval;
    std::optional<std::chrono::milliseconds> endGrace;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        std::string strValue;
        std::chrono::milliseconds value{};
        if (Option::Take(strArg, "run-dir", strValue)) {
            COrluneIPCSettings::SetRunDirectory(strValue);
        } else if (Option::Take(strArg, "machine-file-prefix", strValue)) {
            COrluneMachineFile::SetPathPrefix(strValue);
        } else if (Option::Take(strArg, "student-app", strValue)) {
            AppManager::SetApplicationPath(strValue);
        } else if (Option::Take(strArg, "launch", strValue)) {
            launch.push_back(strValue);
        } else if (Option::Take(strArg, "poll-interval-ms", strValue) && Option::ParseMs(strValue, value)) {
            pollInterval = value;
        } else if (Option::Take(strArg, "kill-grace-ms", strValue) && Option::ParseMs(strValue, value)) {
            AppManager::SetKillGrace(value);
        } else if (strArg == "--end-applications") {
            endGrace = orlune::limits::kEndApplicationsGrace;
        } else if (Option::Take(strArg, "end-applications", strValue) && Option::ParseMs(strValue, value)) {
            endGrace = value;
        } else if (Option::Take(strArg, "system-log", strValue) && strValue == "stdout") {
            orlune::SetSystemLogSinkForTesting([](const std::string& strLine) {
                std::fprintf(stdout, "%s\n", strLine.c_str());
                std::fflush(stdout);
            });
        } else {
            orlune::LogError("orlune-studentd: bad argument " + strArg);
            return 2;
        }
    }
    if (!launch.empty()) {
        AppManager::SetLaunchCommand(launch);
    }
    if (endGrace) {
        CStudentAppRemoval::EndAll(*endGrace);
        return 0;
    }

    auto pConsole = CLogindConsoleUser::Create();
    if (!pConsole) {
        return 1;
    }
    // Without it every start goes ahead, as before logind could be asked.
    const auto pGate = CLogindStartGate::Create();
    AppTracker tracker(COrluneMachineFile::GetPath(), pollInterval);
    tracker.SetStartGate(pGate.get());
    UserHandler users(*pConsole, tracker);
    // Questions without a prompt are answered at once, unless polkit is stuck.
    CStudentDaemonService service(users, std::make_shared<CLogindPowerControl>(),
                                  std::make_shared<COrlunePolkitAuthority>(orlune::limits::kPowerAuthorisationTimeout));
    service.SetHeardHandler([&tracker](pid_t nPid) { tracker.HeardFrom(nPid); });
    if (!XPCManager::ListenForService(
            orlune::kStudentDaemonService,
            [&service](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                       const COrluneIPCPeer& peer) { service.Handle(request, reply, peer); },
            nullptr, [&service](uid_t nUid) { return service.IsConsoleUser(nUid); },
            // The watched copy is never kept out by the console user's other connections.
            [&tracker](pid_t nPid) { return nPid == tracker.GetTrackingPid(); })) {
        orlune::LogError("orlune-studentd: cannot serve " + std::string(orlune::kStudentDaemonService));
        return 1;
    }
    users.StartTrackingUsers();
    const int nResult = QCoreApplication::exec();
    XPCManager::CancelService(orlune::kStudentDaemonService);
    GetOrluneLogger()->StopConsoleLogging();
    return nResult;
}
