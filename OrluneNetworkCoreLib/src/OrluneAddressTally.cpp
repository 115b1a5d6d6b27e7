#include "OrluneAddressTally.h"

bool COrluneAddressTally::Add(const void* key, std::uint32_t address) {
    const std::uint64_t arrival = m_nNextArrival++;
    if (!m_mapAddress.emplace(key, Entry{address, arrival}).second) {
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

bool COrluneAddressTally::MakeRoom(std::uint32_t address, std::size_t perAddress, std::size_t total,
                                   const void*& evicted) {
    evicted = nullptr;
    if (CountFrom(address) >= perAddress) {
        return false;
    }
    if (Size() < total) {
        return true;
    }
    // At most one entry an address: the scan is bounded by the total.
    const std::map<std::uint64_t, const void*>* busiest = nullptr;
    for (const auto& [from, connections] : m_mapPerAddress) {
        if (!busiest || connections.size() > busiest->size() ||
            (connections.size() == busiest->size() && connections.begin()->first < busiest->begin()->first)) {
            busiest = &connections;
        }
    }
    if (!busiest) {
        // Nothing to make room with (a total of 0).
        return false;
    }
    evicted = busiest->begin()->second;
    Remove(evicted);
    return true;
}
