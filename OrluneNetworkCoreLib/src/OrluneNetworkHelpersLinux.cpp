#include "OrluneNetworkHelpersLinux.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <linux/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneNetlinkRoute.h"

namespace {

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

}  // namespace

namespace orlune {

std::uint64_t MakeMACValue(const std::uint8_t* octets, std::size_t length) {
    std::uint64_t value = 0;
    const std::size_t count = length < sizeof(value) ? length : sizeof(value);
    for (std::size_t i = 0; i < count; ++i) {
        value |= static_cast<std::uint64_t>(octets[i]) << (8 * i);
    }
    return value;
}

bool GetMACAddress_linux(std::uint32_t ip, std::uint64_t& mac) {
    return ORLUNE_GUARDED(false, [&] {
        // The address is matched to its interface by index: its label may be
        // any text ("eth0", "eth0:1", or "zzz"), not always a device's name.
        COrluneNetlinkRoute route;
        std::vector<COrluneNetlinkRoute::Address> addresses;
        std::vector<COrluneNetlinkRoute::Link> links;
        if (!route.Open() || !route.ReadAddresses(addresses) || !route.ReadLinks(links)) {
            LogError("GetMACAddress_linux - get interface addresses failed");
            return false;
        }
        const auto address = std::find_if(addresses.begin(), addresses.end(),
                                          [&](const auto& candidate) { return candidate.m_nLocal == ip; });
        if (address == addresses.end()) {
            return false;
        }
        const auto link = std::find_if(links.begin(), links.end(),
                                       [&](const auto& candidate) { return candidate.m_nIndex == address->m_nIndex; });
        if (link == links.end()) {
            return false;
        }
        // A hardware address longer than eight octets (InfiniBand) is cut
        // to what the 64-bit value can carry.
        mac = MakeMACValue(link->m_vecHardware.data(), link->m_vecHardware.size());
        return true;
    });
}

std::uint32_t DirectedBroadcast(std::uint32_t local, std::uint32_t broadcast, unsigned prefixLength) {
    if (broadcast != 0 && broadcast != local) {
        return broadcast;
    }
    if (prefixLength == 0 || prefixLength > 30) {
        return 0;
    }
    return local | htonl(0xFFFFFFFFu >> prefixLength);
}

std::vector<std::uint32_t> GetBroadcastAddresses_linux(COrluneNetlinkRoute& route) {
    std::vector<std::uint32_t> result;
    std::vector<COrluneNetlinkRoute::Link> links;
    std::vector<COrluneNetlinkRoute::Address> addresses;
    if (!route.ReadLinks(links) || !route.ReadAddresses(addresses)) {
        return result;
    }
    // A link without carrier would take the datagram and drop it. The
    // carrier flag follows the link at once; IFF_RUNNING can lag it by a
    // second.
    constexpr std::uint32_t kWanted =
        std::uint32_t{IFF_UP} | std::uint32_t{IFF_LOWER_UP} | std::uint32_t{IFF_BROADCAST};
    for (const auto& address : addresses) {
        const auto link = std::find_if(links.begin(), links.end(),
                                       [&](const auto& candidate) { return candidate.m_nIndex == address.m_nIndex; });
        if (link == links.end() || (link->m_nFlags & kWanted) != kWanted || (link->m_nFlags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const std::uint32_t target = DirectedBroadcast(address.m_nLocal, address.m_nBroadcast, address.m_nPrefixLength);
        if (target != 0 && std::find(result.begin(), result.end(), target) == result.end()) {
            result.push_back(target);
        }
    }
    return result;
}

bool GetBestInterfaceIP_linux(std::uint32_t& ip) {
    ip = 0;
    return false;
}

bool GetComputerByName_linux(const std::string& name, std::uint32_t& ip, std::string& /*text*/) {
    // getaddrinfo, unlike gethostbyname, keeps no shared static result and
    // may be called from several threads at once.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &raw) != 0 || raw == nullptr) {
        return false;
    }
    const std::unique_ptr<addrinfo, AddrInfoDeleter> list(raw);
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr &&
            entry->ai_addrlen >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
            sockaddr_in address;
            std::memcpy(&address, entry->ai_addr, sizeof(address));
            ip = address.sin_addr.s_addr;
            return true;
        }
    }
    return false;
}

}  // namespace orlune
