// A student application's threads on the X display named by DISPLAY: the
// application object with the student's display preparation, two threads
// capturing the screen without pause (as live view does) and one posting to
// the main queue (as the core's events do); with --idle, none of them (a
// student without live view). Usage: harness --capture|--idle LOG_FOLDER.
// It logs warnings and errors to files in LOG_FOLDER as the application
// does, writes "ready" once the captures run (at once when idle), with a
// window of text shown, and ends only when its display goes. From then on,
// any exit handler that runs writes "exit handlers ran" to standard error.

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "DisplayCommon.h"
#include "OrluneLogger.h"
#include "app/StudentAppDelegate.h"
#include "queue/OrluneMainQueue.h"

namespace {

void TellExitHandlersRan() {
    const char text[] = "exit handlers ran\n";
    (void)!write(STDERR_FILENO, text, sizeof text - 1);
}

// Registered last, so that it runs first once exit() begins.
void BeReady() {
    std::atexit(&TellExitHandlersRan);
    std::printf("ready\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s --capture|--idle LOG_FOLDER\n", argv[0]);
        return 2;
    }
    const bool bIdle = std::strcmp(argv[1], "--idle") == 0;
    const std::string strLogFolder = argv[2];
    // As the application does: its warnings and errors on the console and
    // in its files, these written from a thread of the log's own.
    GetOrluneLogger()->StartConsoleLogging(orlune::eWarning);
    if (!GetOrluneLogger()->StartFileLogging(orlune::eWarning, strLogFolder, 1024 * 1024, 8 * 1024 * 1024, 0)) {
        return 2;
    }
    QApplication app(argc, argv);
    orlune::CStudentAppDelegate::PrepareDisplay();
    // A window with text, as the student's own: the fonts are in use.
    QLabel label(QStringLiteral("Orlune"));
    label.show();
    static std::atomic<int> s_nCaptures{0};
    if (bIdle) {
        BeReady();
        return QApplication::exec();
    }
    for (int i = 0; i < 2; ++i) {
        std::thread([] {
            const std::shared_ptr<Platform::IDisplay> pDisplay = Platform::CreateDisplayObj(0);
            for (;;) {
                if (!pDisplay->CaptureAllSources().empty()) {
                    ++s_nCaptures;
                }
            }
        }).detach();
    }
    std::thread([] {
        for (;;) {
            orlune::COrluneMainQueue::Post([] {});
            std::this_thread::yield();
        }
    }).detach();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (s_nCaptures.load() >= 4) {
            poll.stop();
            BeReady();
        }
    });
    poll.start(10);
    return QApplication::exec();
}
