#include "OrluneAddressTally.h"

#include <algorithm>
#include <cmath>
#include <tuple>

bool COrluneAddressTally::Add(const void* key, std::uint32_t address, Clock::time_point now) {
    const std::uint64_t arrival = m_nNextArrival++;
    if (!m_mapAddress.emplace(key, Entry{address, arrival, now}).second) {
        return false;
    }
    m_mapPerAddress[address].emplace(arrival, key);
    return true;
}

bool COrluneAddressTally::Remove(const void* key) {
    const auto entry = m_mapAddress.find(key);
    if (entry == m_mapAddress.end()) {
        return false;
    }
    const auto connections = m_mapPerAddress.find(entry->second.m_nAddress);
    if (connections != m_mapPerAddress.end()) {
        connections->second.erase(entry->second.m_nArrival);
        if (connections->second.empty()) {
            m_mapPerAddress.erase(connections);
        }
    }
    m_mapAddress.erase(entry);
    return true;
}

std::size_t COrluneAddressTally::CountFrom(std::uint32_t address) const {
    const auto connections = m_mapPerAddress.find(address);
    return connections == m_mapPerAddress.end() ? 0 : connections->second.size();
}

std::size_t COrluneAddressTally::CountAgainstBound(std::uint32_t address, Clock::time_point now) const {
    if (!m_bBoundPastGrace) {
        return CountFrom(address);
    }
    const auto connections = m_mapPerAddress.find(address);
    if (connections == m_mapPerAddress.end()) {
        return 0;
    }
    std::size_t old = 0;
    for (const auto& [arrival, key] : connections->second) {
        const auto entry = m_mapAddress.find(key);
        if (entry != m_mapAddress.end() && now - entry->second.m_tArrival >= m_grace) {
            ++old;
        }
    }
    return old;
}

double COrluneAddressTally::WeightAt(const Recent& recent, Clock::time_point now) {
    if (now <= recent.m_tLast) {
        return recent.m_dWeight;
    }
    const std::chrono::duration<double> age = now - recent.m_tLast;
    const std::chrono::duration<double> window = kRecentWindow;
    return recent.m_dWeight * std::exp(-age.count() / window.count());
}

double COrluneAddressTally::RecentWeight(std::uint32_t address, Clock::time_point now) const {
    const auto recent = m_mapRecent.find(address);
    return recent == m_mapRecent.end() ? 0.0 : WeightAt(recent->second, now);
}

std::size_t COrluneAddressTally::RecentArrivals(std::uint32_t address, Clock::time_point now) const {
    // A little above a whole number still reads as it, whatever the rounding
    // of the weights on the way.
    constexpr double kSlack = 1e-9;
    return static_cast<std::size_t>(std::floor(RecentWeight(address, now) + kSlack));
}

void COrluneAddressTally::NoteAdmitted(std::uint32_t address, Clock::time_point now) {
    const auto recent = m_mapRecent.find(address);
    if (recent == m_mapRecent.end()) {
        return;
    }
    recent->second.m_dWeight = std::max(0.0, WeightAt(recent->second, now) - 1.0);
    if (now > recent->second.m_tLast) {
        recent->second.m_tLast = now;
    }
}

std::size_t COrluneAddressTally::Churn(std::uint32_t address, std::size_t extraYoung, Clock::time_point now) const {
    std::size_t young = 0;
    if (m_grace > std::chrono::milliseconds::zero()) {
        young = CountFrom(address) + extraYoung;
        const auto connections = m_mapPerAddress.find(address);
        if (connections != m_mapPerAddress.end()) {
            for (const auto& [arrival, key] : connections->second) {
                const auto entry = m_mapAddress.find(key);
                if (entry != m_mapAddress.end() && now - entry->second.m_tArrival >= m_grace) {
                    --young;
                }
            }
        }
    }
    // Rounded to the nearest: an arrival held young weighs a little less
    // than one by the time it is taken off, and must not leave a fraction
    // that rounds the wrong way.
    const double left = RecentWeight(address, now) - static_cast<double>(young);
    return left <= 0.5 ? 0 : static_cast<std::size_t>(std::lround(left));
}

void COrluneAddressTally::NoteArrival(std::uint32_t address, Clock::time_point now) {
    Recent& recent = m_mapRecent[address];
    recent.m_dWeight = WeightAt(recent, now) + 1.0;
    if (now > recent.m_tLast) {
        recent.m_tLast = now;
    }
    TrimRecent(now);
}

void COrluneAddressTally::TrimRecent(Clock::time_point now) {
    if (m_mapRecent.size() <= kMaxRemembered + m_mapPerAddress.size()) {
        return;
    }
    // First what has aged out; when that is not enough (a host that makes up
    // addresses faster than they age), everything of addresses that hold
    // nothing, so that trimming stays rare.
    for (const bool all : {false, true}) {
        for (auto it = m_mapRecent.begin(); it != m_mapRecent.end();) {
            // Less than half an arrival is left of it.
            const bool expired = WeightAt(it->second, now) < 0.5;
            if ((all || expired) && m_mapPerAddress.find(it->first) == m_mapPerAddress.end()) {
                it = m_mapRecent.erase(it);
            } else {
                ++it;
            }
        }
        if (m_mapRecent.size() <= kMaxRemembered / 2 + m_mapPerAddress.size()) {
            return;
        }
    }
}

bool COrluneAddressTally::MakeRoom(std::uint32_t address, std::size_t perAddress, std::size_t total,
                                   const void*& evicted, Clock::time_point now) {
    evicted = nullptr;
    // Counted before the choice: a host that comes most often pays for its
    // own newcomer.
    NoteArrival(address, now);
    if (CountAgainstBound(address, now) >= perAddress) {
        return false;
    }
    if (Size() < total) {
        return true;
    }
    // Each address offers its oldest connection; at most one an address, so
    // the scan is bounded by the total.
    using Rank = std::tuple<bool, std::size_t, std::size_t, std::uint64_t>;
    const void* chosen = nullptr;
    Rank best{};
    for (const auto& [from, connections] : m_mapPerAddress) {
        const auto& [arrival, key] = *connections.begin();
        const auto entry = m_mapAddress.find(key);
        const bool old = entry != m_mapAddress.end() && now - entry->second.m_tArrival >= m_grace;
        // The older arrival ranks higher.
        // Whole arrivals: hosts that come as often tie, and the one that holds
        // more pays. The newcomer will be a young connection of its address.
        const std::size_t churn = Churn(from, from == address ? 1 : 0, now);
        const Rank rank{old, churn, connections.size(), ~arrival};
        if (!chosen || rank > best) {
            chosen = key;
            best = rank;
        }
    }
    if (!chosen) {
        // Nothing to make room with (a total of 0).
        return false;
    }
    evicted = chosen;
    Remove(evicted);
    return true;
}
