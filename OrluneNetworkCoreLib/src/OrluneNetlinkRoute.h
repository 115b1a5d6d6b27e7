#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The kernel's table of interfaces and IPv4 addresses, read over a
// NETLINK_ROUTE socket. The socket belongs to the network namespace of the
// thread that opened it, so an object opened beside a datagram socket reads
// the interfaces that socket sends through, whichever thread asks later.
//
// One object is not for concurrent use; its owner serialises the reads.
class COrluneNetlinkRoute {
public:
    // An IPv4 address of an interface (addresses in network byte order).
    struct Address {
        std::uint32_t m_nIndex = 0;
        std::uint32_t m_nLocal = 0;
        // 0 when the address was given no broadcast address.
        std::uint32_t m_nBroadcast = 0;
        std::uint8_t m_nPrefixLength = 0;
    };
    // An interface: its flags (IFF_*) and hardware address.
    struct Link {
        std::uint32_t m_nIndex = 0;
        std::uint32_t m_nFlags = 0;
        std::vector<std::uint8_t> m_vecHardware;
    };

    COrluneNetlinkRoute() = default;
    ~COrluneNetlinkRoute();
    COrluneNetlinkRoute(const COrluneNetlinkRoute&) = delete;
    COrluneNetlinkRoute& operator=(const COrluneNetlinkRoute&) = delete;

    // Opens the socket in the calling thread's network namespace.
    bool Open();
    bool IsOpen() const { return m_nSocket >= 0; }
    void Close();

    // False when the table could not be read whole.
    bool ReadAddresses(std::vector<Address>& addresses);
    bool ReadLinks(std::vector<Link>& links);

private:
    // Sends one dump request and hands every answer of that type to parse.
    template <typename Parse>
    bool Dump(std::uint16_t type, std::uint16_t answerType, const void* body, std::uint32_t bodySize, Parse&& parse);

    int m_nSocket = -1;
    std::uint32_t m_nSequence = 0;
};
