// orlune-teacher: the teacher application.
//
// Options (for tests and benchmarks):
//   --no-core             run the windows and the hub without a classroom core
//   --report-first-paint  print "first paint" once the main window first drew

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "OrluneFileLimit.h"
#include "OrluneHeapTrim.h"
#include "OrluneLogger.h"
#include "app/TeacherAppDelegate.h"
#include "app/TeacherImages.h"
#include "mainwindow/TeacherMainWindowController.h"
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

// Prints one line when the main window, or a widget in it, first paints.
class CFirstPaintReporter : public QObject {
public:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (!m_bReported && pEvent->type() == QEvent::Paint) {
            auto* pWidget = qobject_cast<QWidget*>(pWatched);
            if (pWidget != nullptr && dynamic_cast<TeacherMainWindowController*>(pWidget->window()) != nullptr) {
                m_bReported = true;
                std::printf("first paint\n");
                std::fflush(stdout);
            }
        }
        return false;
    }

private:
    bool m_bReported = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Before any thread runs: what the links of an attack held goes back
    // once they close.
    COrluneHeapTrim::SetUpAllocator();
    GetOrluneLogger()->StartConsoleLogging(orlune::eWarning);
    // Every connection holds a descriptor: run out of them where the system
    // says, not at the default soft limit.
    orlune::RaiseFileLimit();
    bool bWithCore = true;
    bool bReportFirstPaint = false;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg == "--no-core")
            bWithCore = false;
        else if (strArg == "--report-first-paint")
            bReportFirstPaint = true;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlune Teacher"));
    // before any window asks for an icon
    CTeacherImages::useFallbackIconTheme();
    // The quit runs in two phases of its own, whatever ended the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    CFirstPaintReporter reporter;
    if (bReportFirstPaint)
        app.installEventFilter(&reporter);

    TeacherAppDelegate::CSettings settings;
    if (bWithCore)
        settings.hub.coreFactory = MakeTeacherCore;
    settings.hub.spPreferences = std::make_shared<CTeacherPreferences>(CTeacherPreferences::DefaultPath());
    settings.hub.buildInfo = CTeacherBuildInfo::FromBuild();
    settings.windows.bEnabled = true;
    settings.help = CTeacherHelp::FromBuild();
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
