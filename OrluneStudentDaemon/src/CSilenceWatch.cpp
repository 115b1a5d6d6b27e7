#include "CSilenceWatch.h"

void CSilenceWatch::Watch(pid_t nPid, Clock::time_point now) {
    m_nWatched = nPid;
    if (m_nHeardPid != nPid) {
        m_nHeardPid = nPid;
        m_lastHeard = now;
    }
}

void CSilenceWatch::HeardFrom(pid_t nPid, Clock::time_point now) {
    if (nPid != 0 && nPid == m_nWatched) {
        m_nHeardPid = nPid;
        m_lastHeard = now;
    }
}

std::chrono::milliseconds CSilenceWatch::SilentFor(Clock::time_point now) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastHeard);
}
