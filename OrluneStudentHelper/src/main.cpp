// The student helper: a root service, started on demand by its socket unit,
// that writes the machine preference file for the installed student
// application run by the user at the console.
//
// Options (tests): --run-dir=<folder> --machine-file-prefix=<folder>
// --student-app=<path> --minimum-lifetime-ms=<n> --idle-time-ms=<n> (0: never
// ends when idle)
#include <QCoreApplication>

#include <memory>
#include <string>

#include "machine/CLogindConsoleUser.h"
#include "ipc/COrlunePolkitAuthority.h"
#include "CStudentHelperTool.h"
#include "OrluneHelper.h"
#include "OrluneCommandLineOption.h"
#include "ipc/OrluneIPCSettings.h"
#include "processes/OrluneInstalledPaths.h"
#include "OrluneLogger.h"
#include "settings/OrluneMachineFile.h"

int main(int argc, char** argv) {
    using Option = orlune::COrluneCommandLineOption;
    QCoreApplication app(argc, argv);
    GetOrluneLogger()->StartConsoleLogging(orlune::eInfo);

    std::string strStudentApp = orlune::kStudentApplicationPath;
    std::chrono::milliseconds minimumLifetime = orlune::limits::kHelperMinimumLifetime;
    std::chrono::milliseconds idleTime = orlune::limits::kHelperIdleTime;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        std::string strValue;
        if (Option::Take(strArg, "run-dir", strValue)) {
            COrluneIPCSettings::SetRunDirectory(strValue);
        } else if (Option::Take(strArg, "machine-file-prefix", strValue)) {
            COrluneMachineFile::SetPathPrefix(strValue);
        } else if (Option::Take(strArg, "student-app", strValue)) {
            strStudentApp = strValue;
        } else if (Option::Take(strArg, "minimum-lifetime-ms", strValue)) {
            if (!Option::ParseMs(strValue, minimumLifetime)) {
                orlune::LogError("orlune-studenthelper: bad --minimum-lifetime-ms");
                return 2;
            }
        } else if (Option::Take(strArg, "idle-time-ms", strValue)) {
            if (!Option::ParseMs(strValue, idleTime)) {
                orlune::LogError("orlune-studenthelper: bad --idle-time-ms");
                return 2;
            }
        } else {
            orlune::LogError("orlune-studenthelper: unknown argument " + strArg);
            return 2;
        }
    }

    auto pConsole = CLogindConsoleUser::Create();
    if (!pConsole) {
        return 1;
    }
    auto isConsoleUser = [&console = *pConsole](uid_t nUid) {
        const auto user = console.GetCurrentUser();
        return user && user->nUid == nUid;
    };
    auto pAuthority = std::make_shared<COrlunePolkitAuthority>();
    CStudentHelperTool tool(pAuthority, COrluneMachineFile::GetPath());
    auto pHelper = OrluneHelper::Create(
        orlune::kStudentHelperService,
        [strStudentApp, isConsoleUser](const COrluneIPCPeer& peer) {
            return isConsoleUser(peer.GetUid()) && peer.RunsExecutable(strStudentApp);
        },
        [&tool](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                const COrluneIPCPeer& peer) { tool.Handle(request, reply, peer); },
        nullptr, minimumLifetime, isConsoleUser,
        // A change waiting for polkit's answer keeps the helper.
        {idleTime, [pAuthority] { return pAuthority->GetOpenCount() > 0; }});
    if (!pHelper) {
        orlune::LogError("orlune-studenthelper: cannot serve " + std::string(orlune::kStudentHelperService));
        return 1;
    }
    const int nResult = QCoreApplication::exec();
    pHelper->CancelConnection();
    GetOrluneLogger()->StopConsoleLogging();
    return nResult;
}
