#include "OrluneAddressTally.h"

bool COrluneAddressTally::Add(const void* key, std::uint32_t address) {
    if (!m_mapAddress.emplace(key, address).second) {
        return false;
    }
    ++m_mapPerAddress[address];
    return true;
}

bool COrluneAddressTally::Remove(const void* key) {
    const auto entry = m_mapAddress.find(key);
    if (entry == m_mapAddress.end()) {
        return false;
    }
    const auto count = m_mapPerAddress.find(entry->second);
    if (count != m_mapPerAddress.end() && --count->second == 0) {
        m_mapPerAddress.erase(count);
    }
    m_mapAddress.erase(entry);
    return true;
}

std::size_t COrluneAddressTally::CountFrom(std::uint32_t address) const {
    const auto count = m_mapPerAddress.find(address);
    return count == m_mapPerAddress.end() ? 0 : count->second;
}
