#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>

#include "OrluneCommandStudentLimits.h"

// Paces the joins that teachers' connect requests start: at most one per
// teacher address per interval. A real teacher asks an absent student every
// two seconds, so the interval lets each of its requests through, while a
// host sending requests at will makes the student try to join it no more
// than once a second. Remembers only addresses heard within the interval,
// and at most orlune::limits::kConnectRequestAddresses of them. Not
// thread-safe: the caller's lock.
class CConnectRequestPace {
public:
    using Clock = std::chrono::steady_clock;

    // True, and the address remembered as asking now, when no request from
    // it was let through within the interval before now.
    bool Admit(std::uint32_t nAddress, Clock::time_point now = Clock::now());

private:
    std::map<std::uint32_t, Clock::time_point> m_mapLastAdmitted;
};
