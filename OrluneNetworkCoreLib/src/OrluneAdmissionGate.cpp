#include "OrluneAdmissionGate.h"

COrluneAdmissionGate::COrluneAdmissionGate(const Limits& limits) : m_limits(limits), m_tally(MakeTally(limits)) {}

COrluneAddressTally COrluneAdmissionGate::MakeTally(const Limits& limits) {
    COrluneAddressTally tally;
    tally.SetGrace(limits.m_grace, limits.m_bPerAddressPastGrace);
    return tally;
}

COrluneAdmissionGate::Limits COrluneAdmissionGate::GetLimits() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_limits;
}

COrluneAdmissionGate::Verdict COrluneAdmissionGate::Enter(std::uint32_t address, const void* key,
                                                          std::optional<std::size_t> total, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_lock);
    Verdict verdict;
    verdict.m_nTotal = total.value_or(m_limits.m_nTotal);
    verdict.m_nPerAddress = m_limits.m_nPerAddress;
    verdict.m_nFromAddress = m_tally.CountAgainstBound(address, now);
    verdict.m_bKept = m_tally.MakeRoom(address, verdict.m_nPerAddress, verdict.m_nTotal, verdict.m_pEvicted, now);
    if (verdict.m_bKept && key) {
        m_tally.Add(key, address, now);
    }
    return verdict;
}

bool COrluneAdmissionGate::Count(const void* key, std::uint32_t address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_tally.Add(key, address, now);
}

bool COrluneAdmissionGate::Forget(const void* key) {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_tally.Remove(key);
}

void COrluneAdmissionGate::NoteAdmitted(std::uint32_t address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_tally.NoteAdmitted(address, now);
}

std::size_t COrluneAdmissionGate::Size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_tally.Size();
}
