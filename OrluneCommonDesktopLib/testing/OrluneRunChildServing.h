#pragma once

// Test helper: runs a program to its end while this process's Qt event loop
// keeps going, so a child that calls back into this process (over a bus the
// test serves) is answered. Gives its first output line, or "(none)", and its
// exit status, or -1.

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "OrluneChildProcess.h"
#include "OrluneQtTestLoop.h"

namespace orlune::test {

inline std::pair<std::string, int> RunChildServingLoop(const std::vector<std::string>& args) {
    CChildProcess child;
    if (!child.Start(args)) {
        return {"(not started)", -1};
    }
    // The child is reaped only after its output was read.
    RunMainLoopUntil(
        [&] {
            siginfo_t info{};
            return ::waitid(P_PID, static_cast<id_t>(child.GetPid()), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                   info.si_pid != 0;
        },
        std::chrono::seconds(20));
    std::string strLine = child.ReadLine(std::chrono::seconds(1)).value_or("(none)");
    return {strLine, child.Wait().value_or(-1)};
}

}  // namespace orlune::test
