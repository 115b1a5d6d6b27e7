#include "OrluneNetworkHelpersLinux.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/socket.h>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneNetlinkRoute.h"

namespace {

struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// An alias address ("eth0:1") belongs to the device before the colon, which
// is the name its link-layer entry carries.
std::string DeviceName(const char* interfaceName) {
    std::string name(interfaceName != nullptr ? interfaceName : "");
    const auto colon = name.find(':');
    if (colon != std::string::npos) {
        name.erase(colon);
    }
    return name;
}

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
        ifaddrs* raw = nullptr;
        if (getifaddrs(&raw) != 0) {
            LogError("GetMACAddress_linux - get interface addresses failed");
            return false;
        }
        const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);

        std::string device;
        bool found = false;
        for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
                continue;
            }
            sockaddr_in address;
            std::memcpy(&address, entry->ifa_addr, sizeof(address));
            if (address.sin_addr.s_addr == ip) {
                device = DeviceName(entry->ifa_name);
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }

        for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET || entry->ifa_name == nullptr ||
                device != entry->ifa_name) {
                continue;
            }
            sockaddr_ll link;
            std::memcpy(&link, entry->ifa_addr, sizeof(link));
            // sll_addr holds at most eight octets; a longer hardware address
            // (InfiniBand) is cut to what the 64-bit value can carry.
            const std::size_t length = link.sll_halen < sizeof(link.sll_addr) ? link.sll_halen : sizeof(link.sll_addr);
            mac = MakeMACValue(link.sll_addr, length);
            return true;
        }
        return false;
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
