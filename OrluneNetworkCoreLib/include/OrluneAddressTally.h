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

    // Whether a new connection from address may be kept under the bounds of
    // perAddress connections from one address and total in all. False when
    // address holds perAddress already: the newcomer is refused. Otherwise
    // true; when total are counted already, evicted is the connection to
    // close in its place, the oldest of the address that holds the most
    // (the oldest such connection among addresses that hold equally many),
    // and is forgotten here; else evicted is nullptr. A host with many
    // connections so pays for a newcomer, never one that holds few, and a
    // full tally never keeps a new host out. The newcomer is not counted.
    bool MakeRoom(std::uint32_t address, std::size_t perAddress, std::size_t total, const void*& evicted);

private:
    struct Entry {
        std::uint32_t m_nAddress = 0;
        std::uint64_t m_nArrival = 0;
    };

    std::map<const void*, Entry> m_mapAddress;
    // The connections of each address by arrival.
    std::map<std::uint32_t, std::map<std::uint64_t, const void*>> m_mapPerAddress;
    std::uint64_t m_nNextArrival = 0;
};
