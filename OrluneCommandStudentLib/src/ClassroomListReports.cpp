#include "ClassroomListReports.h"

#include <algorithm>

void CClassroomListReports::Note(const ClassroomPtr& spClassroom, bool bAvailable, bool bAhead) {
    if (!spClassroom) {
        return;
    }
    const std::string strId = spClassroom->GetId();
    if (m_setTold.contains(strId) == bAvailable) {
        // Back to what the application knows (offered, or never offered and
        // gone): nothing to tell.
        Settle(strId);
        return;
    }
    const auto found = m_mapWaiting.find(strId);
    if (found != m_mapWaiting.end()) {
        found->second.report = Report{spClassroom, bAvailable};
        if (bAhead) {
            HeardAgain(strId);
        }
        return;
    }
    const std::uint64_t nOrder = m_nNextOrder++;
    const auto added = m_mapWaiting.emplace(strId, WaitingReport{Report{spClassroom, bAvailable}, nOrder, bAhead});
    OrderOf(added.first->second).emplace(nOrder, strId);
}

bool CClassroomListReports::HeardAgain(const std::string& strId) {
    const auto found = m_mapWaiting.find(strId);
    if (found == m_mapWaiting.end()) {
        return false;
    }
    WaitingReport& waiting = found->second;
    if (!waiting.bAhead) {
        m_mapOrder.erase(waiting.nOrder);
        waiting.bAhead = true;
        waiting.nOrder = m_nNextOrder++;
        m_mapAheadOrder.emplace(waiting.nOrder, strId);
    }
    return true;
}

void CClassroomListReports::Now(const ClassroomPtr& spClassroom, bool bAvailable) {
    if (!spClassroom) {
        return;
    }
    const std::string strId = spClassroom->GetId();
    Settle(strId);
    // Told whatever the list said: the application follows a join and a
    // leave by these reports.
    if (bAvailable) {
        m_setTold.insert(strId);
    } else {
        m_setTold.erase(strId);
    }
}

void CClassroomListReports::Settle(const std::string& strId) {
    const auto found = m_mapWaiting.find(strId);
    if (found != m_mapWaiting.end()) {
        OrderOf(found->second).erase(found->second.nOrder);
        m_mapWaiting.erase(found);
    }
}

void CClassroomListReports::Refill(Clock::time_point now) {
    if (!m_bStarted) {
        m_bStarted = true;
        m_lastRefill = now;
        return;
    }
    if (now <= m_lastRefill) {
        return;
    }
    const double dSeconds = std::chrono::duration<double>(now - m_lastRefill).count();
    m_dTokens = std::min(static_cast<double>(orlune::limits::kListReportBurst),
                         m_dTokens + dSeconds * static_cast<double>(orlune::limits::kListReportsPerSecond));
    m_lastRefill = now;
}

std::vector<CClassroomListReports::Report> CClassroomListReports::Take(Clock::time_point now) {
    Refill(now);
    std::vector<Report> vecReports;
    while (!m_mapWaiting.empty() && m_dTokens >= 1.0) {
        Order& order = m_mapAheadOrder.empty() ? m_mapOrder : m_mapAheadOrder;
        if (order.empty()) {
            break;
        }
        const auto first = order.begin();
        const auto found = m_mapWaiting.find(first->second);
        order.erase(first);
        if (found == m_mapWaiting.end()) {
            continue;
        }
        if (found->second.report.bAvailable) {
            m_setTold.insert(found->first);
        } else {
            m_setTold.erase(found->first);
        }
        vecReports.push_back(std::move(found->second.report));
        m_mapWaiting.erase(found);
        m_dTokens -= 1.0;
    }
    return vecReports;
}
