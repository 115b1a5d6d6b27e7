#include "ipc/OrluneIPCConnectRate.h"

#include <algorithm>

#include "OrluneCommonDesktopLimits.h"

COrluneIPCConnectRate::COrluneIPCConnectRate(std::size_t nConnections, Clock::duration period)
    : m_fConnections(static_cast<double>(nConnections)),
      m_period(std::max<Clock::duration>(period, Clock::duration(1))) {}

bool COrluneIPCConnectRate::Take(uid_t nUid, Clock::time_point now) {
    const auto refilled = [&](const CBudget& budget) {
        const double fPeriods = std::chrono::duration<double>(now - budget.updated) / m_period;
        return std::min(m_fConnections, budget.fLeft + std::max(fPeriods, 0.0) * m_fConnections);
    };
    if (m_budgets.size() >= orlune::limits::kIpcConnectRateUsers) {
        std::erase_if(m_budgets, [&](const auto& entry) { return refilled(entry.second) >= m_fConnections; });
    }
    CBudget& budget = m_budgets.try_emplace(nUid, CBudget{m_fConnections, now}).first->second;
    budget.fLeft = refilled(budget);
    budget.updated = now;
    if (budget.fLeft < 1.0) {
        return false;
    }
    budget.fLeft -= 1.0;
    return true;
}
