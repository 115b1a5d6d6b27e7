#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <map>

// How many connections each user may open over time, beside how many it may
// hold at once: a user has a budget of nConnections that refills evenly over
// each period (a token bucket per user), so a user who connects and closes
// without pause is refused once the budget is spent, until it refills.
// One owner thread (not locked).
class COrluneIPCConnectRate {
public:
    using Clock = std::chrono::steady_clock;

    COrluneIPCConnectRate(std::size_t nConnections, Clock::duration period);

    // True, and one connection spent, when the user may open one now.
    bool Take(uid_t nUid, Clock::time_point now = Clock::now());

private:
    struct CBudget {
        double fLeft = 0;
        Clock::time_point updated;
    };

    const double m_fConnections;
    const Clock::duration m_period;
    std::map<uid_t, CBudget> m_budgets;
};
