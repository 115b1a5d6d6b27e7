// orlune-teacher: the teacher application.
//
// Options (for tests):
//   --no-core   run the windows and the hub without a classroom core

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

#include <memory>
#include <string>

#include "OrluneLogger.h"
#include "TeacherAppDelegate.h"
#include "TeacherManager.h"

using namespace orlune;

namespace {

CTeacherCore MakeTeacherCore(const std::shared_ptr<ITeacherDataRequest>& spData,
                             const std::shared_ptr<ITeacherClassroomEvents>& spEvents, ClassroomManagerType eType) {
    CTeacherCore core;
    core.spTeacherManager = CreateTeacherManager(spData, spEvents, eType, core.spClassroomManager,
                                                 core.spFeatureManager, core.spDiscoveryManager);
    return core;
}

}  // namespace

int main(int argc, char** argv) {
    GetOrluneLogger()->StartConsoleLogging(orlune::eWarning);
    bool bWithCore = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--no-core")
            bWithCore = false;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlune Teacher"));
    // The quit runs in two phases of its own, whatever ended the last window.
    QApplication::setQuitOnLastWindowClosed(false);

    TeacherAppDelegate::CSettings settings;
    if (bWithCore)
        settings.hub.coreFactory = MakeTeacherCore;
    settings.hub.spPreferences = std::make_shared<CTeacherPreferences>(CTeacherPreferences::DefaultPath());
    settings.hub.buildInfo = CTeacherBuildInfo::FromBuild();
    settings.windows.bEnabled = true;
    settings.scriptBus = QDBusConnection::sessionBus();
    settings.bKeypad = true;
    settings.onTerminated = [] { QCoreApplication::exit(0); };
    TeacherAppDelegate delegate(std::move(settings));
    delegate.InstallSignalHandlers();
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app,
                     [&delegate] { delegate.applicationShouldTerminate(); });
    // Inside the event loop, so that the first classroom's window can run modally.
    QTimer::singleShot(0, &app, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return QApplication::exec();
}
