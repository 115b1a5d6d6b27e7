#include "OrluneEntityTimestampImpl.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"

COrluneEntityTimestampImpl::COrluneEntityTimestampImpl() : m_tpStamp(Clock::now()) {}

COrluneEntityTimestampImpl::Clock::time_point COrluneEntityTimestampImpl::Now() const {
    return Clock::now();
}

void COrluneEntityTimestampImpl::RefreshDuration() {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tpStamp = Now();
    });
}

orlune::q_int64 COrluneEntityTimestampImpl::GetDuration() const {
    return ORLUNE_GUARDED(orlune::q_int64{0}, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto usElapsed = std::chrono::duration_cast<std::chrono::microseconds>(Now() - m_tpStamp).count();
        // Integer division truncates toward zero: 1999 us count as 1 ms.
        return static_cast<orlune::q_int64>(usElapsed / 1000);
    });
}
