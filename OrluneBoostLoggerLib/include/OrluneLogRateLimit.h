#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "OrluneBoostLoggerLimits.h"
#include "OrluneLogger.h"

// Keeps a line that a hostile peer can provoke at will from flooding the log:
// at most a few such lines pass per period; the others are counted, and the
// next line that passes says how many were left out.
//
// One limit guards one route: a member of the object that owns the route, or
// a function-local static where the route is a free or static function.
// Any thread.
class COrluneLogRateLimit {
public:
    using Clock = std::chrono::steady_clock;
    // Kept by name for the many routes and tests that use them.
    static constexpr auto kDefaultLines = orlune::limits::kLogLinesPerPeriod;
    static constexpr auto kDefaultPeriod = orlune::limits::kLogPeriod;

    explicit COrluneLogRateLimit(std::size_t nLines = kDefaultLines, Clock::duration period = kDefaultPeriod)
        : m_nLines(nLines), m_period(period) {}

    // The text to log now, or none while the limit holds.
    std::optional<std::string> Pass(const std::string& strLine, Clock::time_point now = Clock::now());
    // Logs the line at that level unless the limit holds.
    void Log(const std::string& strLine, orlune::log_severity_level level);
    void Info(const std::string& strLine) { Log(strLine, orlune::eInfo); }
    void Warning(const std::string& strLine) { Log(strLine, orlune::eWarning); }
    void Error(const std::string& strLine) { Log(strLine, orlune::eError); }

    // Every limit of the process starts a new period at its next line, with
    // nothing left out. For tests: one case's lines must not spend the limit
    // of the next.
    static void StartAfresh();

private:
    static std::atomic<std::uint64_t> s_nGeneration;

    std::mutex m_mutex;
    const std::size_t m_nLines;
    const Clock::duration m_period;
    std::optional<Clock::time_point> m_periodStart;
    std::uint64_t m_nGeneration = 0;
    std::size_t m_nPassed = 0;
    std::size_t m_nLeftOut = 0;
};

// Logs text at level through a limit of its own, one for each place in the
// code that writes it: for a line that bytes from a peer reach.
#define ORLUNE_LOG_LIMITED(level, text)               \
    do {                                              \
        static COrluneLogRateLimit s_orluneLineLimit; \
        s_orluneLineLimit.Log((text), (level));       \
    } while (false)
