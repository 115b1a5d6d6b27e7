#pragma once

#include <chrono>
#include <mutex>

#include "IOrluneEntityTimestamp.h"

// Thread-safe refresh stamp. It runs on the steady clock: a change of the
// wall clock must neither age out a fresh classroom nor keep a stale one.
class COrluneEntityTimestampImpl : public IOrluneEntityTimestamp {
public:
    using Clock = std::chrono::steady_clock;

    COrluneEntityTimestampImpl();
    ~COrluneEntityTimestampImpl() override = default;

    void RefreshDuration() override;
    orlune::q_int64 GetDuration() const override;

protected:
    // The current time; tests replace it to step time exactly.
    virtual Clock::time_point Now() const;

private:
    mutable std::mutex m_mutex;
    Clock::time_point m_tpStamp;
};
