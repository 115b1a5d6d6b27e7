#pragma once

#include <sys/types.h>

#include <chrono>

#include "OrluneStudentDaemonLimits.h"

// How long the watched copy of the student application has said nothing.
// The application speaks every few seconds from its main loop (see
// OrluneDaemonHeartbeat.h); the grace is many times that interval, so only a
// main loop that has not turned for most of a minute counts as silent.
//
// Only the watched copy's own messages count: another process of the user
// (or a copy not watched) cannot keep a stuck copy alive. A copy watched
// again (a new decision found the same process) keeps the silence it had;
// a copy watched for the first time starts from the moment it is watched.
// The caller gives the time, so the figures can be checked without waiting.
class CSilenceWatch {
public:
    using Clock = std::chrono::steady_clock;
    explicit CSilenceWatch(std::chrono::milliseconds grace = orlune::limits::kSilenceGrace) : m_grace(grace) {}

    void Watch(pid_t nPid, Clock::time_point now);
    // Nothing is watched; the last copy's silence is kept for a watch again.
    void Stop() { m_nWatched = 0; }
    void HeardFrom(pid_t nPid, Clock::time_point now);
    // Looked at again one whole grace from now (a copy left alone while silent).
    void Forgive(Clock::time_point now) { m_lastHeard = now; }

    pid_t GetWatched() const { return m_nWatched; }
    std::chrono::milliseconds GetGrace() const { return m_grace; }
    // Since the watched copy last spoke (or was first watched).
    std::chrono::milliseconds SilentFor(Clock::time_point now) const;
    bool IsSilent(Clock::time_point now) const { return m_nWatched != 0 && SilentFor(now) >= m_grace; }
    // When the watched copy will have been silent for the grace.
    Clock::time_point GetDeadline() const { return m_lastHeard + m_grace; }

private:
    const std::chrono::milliseconds m_grace;
    pid_t m_nWatched = 0;
    // The copy last heard from (or watched), and when.
    pid_t m_nHeardPid = 0;
    Clock::time_point m_lastHeard;
};
