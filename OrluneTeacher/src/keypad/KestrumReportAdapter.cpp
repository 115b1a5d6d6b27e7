#include "keypad/KestrumReportAdapter.h"

#include <algorithm>

namespace orlune {

namespace {

constexpr std::size_t kFirstKey = 2;
constexpr std::size_t kLastKey = 7;
// Usages 1 to 3 report a keyboard error state (roll-over, failures), no key.
constexpr std::uint8_t kFirstRealUsage = 4;

}  // namespace

std::vector<int> KestrumReportAdapter::Values(const std::uint8_t* pReport, std::size_t nLength) {
    std::vector<std::uint8_t> vecNow;
    for (std::size_t i = kFirstKey; i <= kLastKey && i < nLength; ++i) {
        const std::uint8_t nUsage = pReport[i];
        if (nUsage >= kFirstRealUsage && std::find(vecNow.begin(), vecNow.end(), nUsage) == vecNow.end())
            vecNow.push_back(nUsage);
    }
    if (nLength > kFirstKey && std::any_of(pReport + kFirstKey, pReport + std::min(nLength, kLastKey + 1),
                                           [](std::uint8_t n) { return n == 1; })) {
        // Roll-over: the keyboard cannot tell which keys are down; keep what we had.
        return {};
    }
    std::vector<int> vecValues;
    for (std::uint8_t nOld : m_vecPressed) {
        if (std::find(vecNow.begin(), vecNow.end(), nOld) == vecNow.end())
            vecValues.push_back(0);
    }
    for (std::uint8_t nNew : vecNow) {
        if (std::find(m_vecPressed.begin(), m_vecPressed.end(), nNew) == m_vecPressed.end()) {
            vecValues.push_back(1);
            vecValues.push_back(nNew);
        }
    }
    m_vecPressed = std::move(vecNow);
    return vecValues;
}

}  // namespace orlune
