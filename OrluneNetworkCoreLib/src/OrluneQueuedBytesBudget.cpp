#include "OrluneQueuedBytesBudget.h"

#include <algorithm>

COrluneQueuedBytesBudget::COrluneQueuedBytesBudget(std::uint64_t budget, std::uint64_t share)
    : m_nBudget(budget), m_nShare(share) {}

bool COrluneQueuedBytesBudget::Charge(std::uint32_t address, std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_mapHeld.find(address);
    const std::uint64_t held = found != m_mapHeld.end() ? found->second : 0;
    if (held + bytes > m_nShare) {
        return false;
    }
    if (m_nHeld + bytes > m_nBudget) {
        // An even part among the addresses that hold anything, this one
        // counted as it will hold.
        const std::size_t holders = m_mapHeld.size() + (found == m_mapHeld.end() ? 1 : 0);
        const std::uint64_t even = m_nBudget / holders;
        if (held + bytes > even || m_nHeld + bytes > m_nBudget + m_nShare) {
            return false;
        }
    }
    m_mapHeld[address] = held + bytes;
    m_nHeld += bytes;
    m_nPeak = std::max(m_nPeak, m_nHeld);
    return true;
}

void COrluneQueuedBytesBudget::Refund(std::uint32_t address, std::uint64_t bytes) {
    if (bytes == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_mapHeld.find(address);
    if (found == m_mapHeld.end()) {
        return;
    }
    const std::uint64_t given = std::min(bytes, found->second);
    found->second -= given;
    m_nHeld -= given;
    if (found->second == 0) {
        m_mapHeld.erase(found);
    }
}

std::uint64_t COrluneQueuedBytesBudget::GetHeld() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nHeld;
}

std::uint64_t COrluneQueuedBytesBudget::GetHeld(std::uint32_t address) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_mapHeld.find(address);
    return found != m_mapHeld.end() ? found->second : 0;
}

std::uint64_t COrluneQueuedBytesBudget::GetPeak() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nPeak;
}

void COrluneQueuedBytesBudget::ResetPeak() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nPeak = m_nHeld;
}

std::size_t COrluneQueuedBytesBudget::GetAddressCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mapHeld.size();
}
