#include "RestartPacing.h"

#include <algorithm>

CRestartPacing::CRestartPacing(CSettings settings) : m_settings(settings) {}

std::chrono::milliseconds CRestartPacing::OnEnded(std::chrono::milliseconds lifetime) {
    if (lifetime >= m_settings.steadyLife) {
        m_nQuickEnds = 0;
        return std::chrono::milliseconds::zero();
    }
    ++m_nQuickEnds;
    if (m_nQuickEnds == 1) {
        return std::chrono::milliseconds::zero();
    }
    // Doubled per quick end, stopped at the cap before it can overflow.
    std::chrono::milliseconds pause = m_settings.firstPause;
    for (unsigned n = 2; n < m_nQuickEnds && pause < m_settings.maxPause; ++n) {
        pause *= 2;
    }
    return std::min(pause, m_settings.maxPause);
}

void CRestartPacing::Reset() {
    m_nQuickEnds = 0;
}
