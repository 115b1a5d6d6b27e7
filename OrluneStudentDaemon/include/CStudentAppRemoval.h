#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Ends every user's copies of the student application for the package's
// removal, recognised as the daemon recognises them (ProcessHandler: the
// installed file, or a former one an upgrade replaced, run in the system's
// mount namespace), so that applications of other systems on the same host
// (containers, chroots) are left alone. The removal mark is put in the
// local messaging folder for the time it runs, so that a copy that ignores
// SIGTERM leaves its classroom and quits; each copy is pinned by a pidfd,
// sent SIGTERM, and killed when it still runs after the grace. One line per
// copy on standard output. Blocks for at most the grace (and a moment).
class CStudentAppRemoval {
public:
    // The number of copies that had to be killed.
    static int EndAll(std::chrono::milliseconds grace);

private:
    static std::vector<pid_t> FindCopies();
    static std::string MarkPath();
};
