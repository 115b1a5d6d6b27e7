#pragma once

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

// Spins (yielding) until condition() holds: a benchmark measures the moment
// a condition turns true, so it must not sleep past it. False once timeout
// ran out first.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// A loopback TCP port that was free a moment ago, for a listener that cannot
// take port 0.
inline std::uint16_t FreePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::address_v4::loopback(), 0});
    return probe.local_endpoint().port();
}

// The resident memory of this process, in MiB.
inline double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))) / (1024.0 * 1024.0);
}

// CPU time (user and system) this process has used so far, in seconds.
inline double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// User and system CPU time another process has used so far, in seconds, from
// /proc/<pid>/stat; nothing once that cannot be read (the process is gone).
inline std::optional<double> CpuSecondsOf(pid_t nPid) {
    std::ifstream file("/proc/" + std::to_string(nPid) + "/stat");
    std::string strLine;
    std::getline(file, strLine);
    // The name, in brackets, may hold spaces and brackets of its own.
    const auto nClose = strLine.rfind(')');
    if (nClose == std::string::npos) {
        return std::nullopt;
    }
    // Fields 3 to 13 (the state first) come before utime and stime.
    std::istringstream fields(strLine.substr(nClose + 1));
    std::string strSkip;
    for (int nField = 3; nField < 14; ++nField) {
        fields >> strSkip;
    }
    unsigned long long nUser = 0;
    unsigned long long nSystem = 0;
    if (!(fields >> nUser >> nSystem)) {
        return std::nullopt;
    }
    return static_cast<double>(nUser + nSystem) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}
