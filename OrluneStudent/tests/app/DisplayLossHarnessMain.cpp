// A student application's threads on the X display named by DISPLAY: the
// application object with the student's display preparation, two threads
// capturing the screen without pause (as live view does) and one posting to
// the main queue (as the core's events do); with --idle, none of them (a
// student without live view). It writes "ready" once the captures run (at
// once when idle), with a window of text shown; it ends only when its
// display goes.

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "DisplayCommon.h"
#include "OrluneLogger.h"
#include "app/StudentAppDelegate.h"
#include "queue/OrluneMainQueue.h"

int main(int argc, char** argv) {
    // As the application does: its warnings and errors on the console.
    GetOrluneLogger()->StartConsoleLogging(orlune::eWarning);
    QApplication app(argc, argv);
    orlune::CStudentAppDelegate::PrepareDisplay();
    // A window with text, as the student's own: the fonts are in use.
    QLabel label(QStringLiteral("Orlune"));
    label.show();
    const bool bIdle = argc > 1 && std::strcmp(argv[1], "--idle") == 0;
    static std::atomic<int> s_nCaptures{0};
    if (bIdle) {
        std::printf("ready\n");
        std::fflush(stdout);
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
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    poll.start(10);
    return QApplication::exec();
}
