#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

// Connections that a listening component has not admitted yet, counted per
// remote IPv4 address, so that it can turn away a host that holds too many
// of them before that host crowds out the others. Each connection is known
// by a key of the owner's choosing (usually the address of its object).
// Not locked: the owner guards it.
class COrluneAddressTally {
public:
    // Counts key as a connection from address; false when it is counted
    // already.
    bool Add(const void* key, std::uint32_t address);
    // Forgets key; false when it was not counted.
    bool Remove(const void* key);
    // How many counted connections come from address.
    std::size_t CountFrom(std::uint32_t address) const;
    // How many connections are counted.
    std::size_t Size() const { return m_mapAddress.size(); }

private:
    std::map<const void*, std::uint32_t> m_mapAddress;
    std::map<std::uint32_t, std::size_t> m_mapPerAddress;
};
