#include "OrluneTCPSendWatch.h"

void COrluneTCPSendWatch::Add(std::uint64_t bytes, std::uint32_t seconds) {
    m_nEnd += bytes;
    if (m_deqSends.size() > 1) {
        Record& last = m_deqSends.back();
        if (last.m_nSeconds == seconds && last.m_nBytes + bytes <= kTimedTogether) {
            last.m_nEnd = m_nEnd;
            last.m_nBytes += bytes;
            return;
        }
    }
    m_deqSends.push_back(Record{m_nEnd, bytes, seconds});
}

void COrluneTCPSendWatch::Acknowledge(std::uint64_t acked) {
    while (!m_deqSends.empty() && m_deqSends.front().m_nEnd <= acked) {
        m_deqSends.pop_front();
    }
}

bool COrluneTCPSendWatch::NextToTime(std::uint32_t& seconds) {
    if (m_deqSends.empty() || m_deqSends.front().m_nEnd == m_nTimedEnd) {
        return false;
    }
    m_nTimedEnd = m_deqSends.front().m_nEnd;
    seconds = m_deqSends.front().m_nSeconds;
    return true;
}

void COrluneTCPSendWatch::Reset() {
    m_deqSends.clear();
    m_nEnd = 0;
    m_nTimedEnd = 0;
}
