#include "OrluneLogRateLimit.h"

std::atomic<std::uint64_t> COrluneLogRateLimit::s_nGeneration{0};

std::optional<std::string> COrluneLogRateLimit::Pass(const std::string& strLine, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const std::uint64_t generation = s_nGeneration.load(); generation != m_nGeneration) {
        m_nGeneration = generation;
        m_periodStart.reset();
        m_nLeftOut = 0;
    }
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

void COrluneLogRateLimit::Log(const std::string& strLine, orlune::log_severity_level level) {
    if (const auto text = Pass(strLine)) {
        GetOrluneLogger()->LogMessage(*text, level);
    }
}

void COrluneLogRateLimit::StartAfresh() {
    s_nGeneration.fetch_add(1);
}
