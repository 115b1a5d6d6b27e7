#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// Keeps a line that a hostile peer can provoke at will from flooding the log:
// at most a few such lines pass per period; the others are counted, and the
// next line that passes says how many were left out.
// One owner thread (not locked).
class COrluneLogRateLimit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kDefaultLines = 5;
    static constexpr std::chrono::seconds kDefaultPeriod{10};

    explicit COrluneLogRateLimit(std::size_t nLines = kDefaultLines, Clock::duration period = kDefaultPeriod)
        : m_nLines(nLines), m_period(period) {}

    // The text to log now, or none while the limit holds.
    std::optional<std::string> Pass(const std::string& strLine, Clock::time_point now = Clock::now());

private:
    const std::size_t m_nLines;
    const Clock::duration m_period;
    std::optional<Clock::time_point> m_periodStart;
    std::size_t m_nPassed = 0;
    std::size_t m_nLeftOut = 0;
};
