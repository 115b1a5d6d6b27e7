#include "OrluneLogRateLimit.h"

std::optional<std::string> COrluneLogRateLimit::Pass(const std::string& strLine, Clock::time_point now) {
    if (!m_periodStart || now - *m_periodStart >= m_period) {
        m_periodStart = now;
        m_nPassed = 0;
    }
    if (m_nPassed >= m_nLines) {
        ++m_nLeftOut;
        return std::nullopt;
    }
    ++m_nPassed;
    if (m_nLeftOut == 0) {
        return strLine;
    }
    const std::string strText = strLine + " (" + std::to_string(m_nLeftOut) + " similar lines left out)";
    m_nLeftOut = 0;
    return strText;
}
