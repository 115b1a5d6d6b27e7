#include "ConnectRequestPace.h"

bool CConnectRequestPace::Admit(std::uint32_t nAddress, Clock::time_point now) {
    const auto found = m_mapLastAdmitted.find(nAddress);
    if (found != m_mapLastAdmitted.end() && now - found->second < orlune::limits::kConnectRequestInterval) {
        return false;
    }
    if (found == m_mapLastAdmitted.end() && m_mapLastAdmitted.size() >= orlune::limits::kConnectRequestAddresses) {
        std::erase_if(m_mapLastAdmitted,
                      [&](const auto& entry) { return now - entry.second >= orlune::limits::kConnectRequestInterval; });
        if (m_mapLastAdmitted.size() >= orlune::limits::kConnectRequestAddresses) {
            // So many hosts asked within one interval that this is a flood.
            return false;
        }
    }
    m_mapLastAdmitted[nAddress] = now;
    return true;
}
