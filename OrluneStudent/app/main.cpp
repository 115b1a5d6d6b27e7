// orlune-student: the student application.
//
// Options (for tests and packaging):
//   --machine-file-prefix=DIR  read the machine file below DIR
//   --run-dir=DIR              reach the daemon's local messaging in DIR
//                              instead of /run/orlune
//   --no-core                  run the shell and hub without a classroom core

#include <xcb/xcb.h>

#include <QApplication>
#include <QDBusConnection>

#include <cstdlib>
#include <string>

#include "ipc/OrluneDaemonHeartbeat.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneFileLimit.h"
#include "OrluneLogger.h"
#include "settings/OrluneMachineFile.h"
#include "app/StudentAppDelegate.h"
#include "system/StudentInstanceLock.h"
#include "StudentManager.h"
#include "scripting/StudentScriptService.h"

using namespace orlune;

namespace {

// Qt aborts when it cannot open its display; an exit status of our own lets
// the daemon start us again once the session's display exists.
bool HasDisplay() {
    const QString strPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!strPlatform.isEmpty() && !strPlatform.startsWith(QLatin1String("xcb"))) {
        return true;
    }
    xcb_connection_t* pConnection = xcb_connect(nullptr, nullptr);
    const bool bOk = pConnection != nullptr && xcb_connection_has_error(pConnection) == 0;
    if (pConnection != nullptr) {
        xcb_disconnect(pConnection);
    }
    return bOk;
}

std::shared_ptr<IStudentManager> MakeStudentCore(const std::shared_ptr<IStudentDataRequest>& spData,
                                                 const std::shared_ptr<IStudentClassroomEvents>& spEvents,
                                                 orlune::ClassroomManagerType eType,
                                                 std::shared_ptr<IOrluneClassroomManager>& spRepository) {
    return CreateStudentManager(spData, spEvents, eType, spRepository);
}

}  // namespace

int main(int argc, char** argv) {
    GetOrluneLogger()->StartConsoleLogging(orlune::eWarning);
    // Every connection holds a descriptor: run out of them where the system
    // says, not at the default soft limit.
    orlune::RaiseFileLimit();
    bool bWithCore = true;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        const std::string strPrefix = "--machine-file-prefix=";
        const std::string strRunDir = "--run-dir=";
        if (strArg.rfind(strPrefix, 0) == 0) {
            COrluneMachineFile::SetPathPrefix(strArg.substr(strPrefix.size()));
        } else if (strArg.rfind(strRunDir, 0) == 0) {
            COrluneIPCSettings::SetRunDirectory(strArg.substr(strRunDir.size()));
        } else if (strArg == "--no-core") {
            bWithCore = false;
        }
    }

    // Before any core or window: a second copy only wakes the first.
    CStudentInstanceLock lock;
    if (lock.Acquire(CStudentInstanceLock::DefaultPath()) == CStudentInstanceLock::EResult::eHeld) {
        QCoreApplication app(argc, argv);
        CStudentScriptService::CallReopen(QDBusConnection::sessionBus());
        LogWarning("Application will quit.");
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The feature controls speak X11.
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    if (!HasDisplay()) {
        LogError("No X display: the student application cannot start.");
        return 2;
    }
    CStudentAppDelegate::ConfigureProcess();

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    CStudentAppDelegate::PrepareDisplay();

    CStudentAppSetup setup;
    if (bWithCore) {
        setup.hubSetup.createStudentManager = MakeStudentCore;
        setup.hubSetup.bHandleSleep = true;
    }
    CStudentAppDelegate delegate(std::move(setup));
    delegate.init();
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    delegate.registerScripting(QDBusConnection::sessionBus());
    // The daemon that keeps the application running hears it is alive.
    COrluneDaemonHeartbeat heartbeat;
    heartbeat.Start();
    const int nResult = QApplication::exec();
    delegate.applicationWillTerminate();
    return nResult;
}
