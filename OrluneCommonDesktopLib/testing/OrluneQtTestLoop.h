#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>

// Runs the main thread's event loop until holds() is true or the watchdog
// time has passed; the result of holds() at the end. The watchdog only ends
// a wait for something that never comes, so it is generous: a window
// manager or a child process on a busy two-core machine can take well over
// ten seconds.
template <class Predicate>
bool RunMainLoopUntil(Predicate&& holds, std::chrono::milliseconds watchdog = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + watchdog;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return holds();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}
