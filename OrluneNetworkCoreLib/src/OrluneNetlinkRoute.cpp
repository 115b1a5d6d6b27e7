#include "OrluneNetlinkRoute.h"

#include <cerrno>
#include <cstring>

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "OrluneLogRateLimit.h"
#include "OrluneNetworkCoreLimits.h"

namespace {

// A machine with thousands of interfaces is not a classroom computer: a
// table larger than this is refused rather than held.
constexpr std::size_t kMaxEntries = orlune::limits::kRouteEntries;
constexpr std::size_t kReceiveBufferSize = orlune::limits::kRouteAnswerBytes;

std::uint32_t Align(std::uint32_t size) {
    return (size + NLMSG_ALIGNTO - 1) & ~static_cast<std::uint32_t>(NLMSG_ALIGNTO - 1);
}

// Calls take(type, payload, size) for every attribute in [data, data+size).
template <typename Take>
void ForEachAttribute(const std::uint8_t* data, std::size_t size, Take&& take) {
    while (size >= sizeof(rtattr)) {
        rtattr header;
        std::memcpy(&header, data, sizeof(header));
        if (header.rta_len < sizeof(rtattr) || header.rta_len > size) {
            return;
        }
        take(header.rta_type, data + RTA_LENGTH(0), header.rta_len - RTA_LENGTH(0));
        const std::size_t step = RTA_ALIGN(header.rta_len);
        if (step >= size) {
            return;
        }
        data += step;
        size -= step;
    }
}

std::uint32_t ReadAddress(const std::uint8_t* payload, std::size_t size) {
    std::uint32_t address = 0;
    if (size == sizeof(address)) {
        std::memcpy(&address, payload, sizeof(address));
    }
    return address;
}

}  // namespace

COrluneNetlinkRoute::~COrluneNetlinkRoute() {
    Close();
}

bool COrluneNetlinkRoute::Open() {
    Close();
    m_nSocket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_nSocket < 0) {
        ORLUNE_LOG_LIMITED(orlune::eError, "COrluneNetlinkRoute::Open - cannot open a routing socket: " +
                                               std::string(std::strerror(errno)));
        return false;
    }
    // The kernel answers a dump at once; the bound only keeps a caller from
    // hanging on a lost answer.
    const timeval timeout{1, 0};
    ::setsockopt(m_nSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    return true;
}

void COrluneNetlinkRoute::Close() {
    if (m_nSocket >= 0) {
        ::close(m_nSocket);
        m_nSocket = -1;
    }
}

bool COrluneNetlinkRoute::ReadAddresses(std::vector<Address>& addresses) {
    addresses.clear();
    ifaddrmsg request{};
    request.ifa_family = AF_INET;
    return Dump(RTM_GETADDR, RTM_NEWADDR, &request, sizeof(request),
                [&](const std::uint8_t* payload, std::size_t size) {
                    ifaddrmsg message;
                    if (size < sizeof(message)) {
                        return;
                    }
                    std::memcpy(&message, payload, sizeof(message));
                    if (message.ifa_family != AF_INET) {
                        return;
                    }
                    Address address;
                    address.m_nIndex = message.ifa_index;
                    address.m_nPrefixLength = message.ifa_prefixlen;
                    std::uint32_t peer = 0;
                    const std::size_t offset = NLMSG_ALIGN(sizeof(message));
                    if (size < offset) {
                        return;
                    }
                    ForEachAttribute(payload + offset, size - offset,
                                     [&](unsigned type, const std::uint8_t* value, std::size_t length) {
                                         if (type == IFA_LOCAL) {
                                             address.m_nLocal = ReadAddress(value, length);
                                         } else if (type == IFA_ADDRESS) {
                                             peer = ReadAddress(value, length);
                                         } else if (type == IFA_BROADCAST) {
                                             address.m_nBroadcast = ReadAddress(value, length);
                                         }
                                     });
                    // IFA_LOCAL is missing on some interface types; there the
                    // address is IFA_ADDRESS.
                    if (address.m_nLocal == 0) {
                        address.m_nLocal = peer;
                    }
                    if (address.m_nLocal != 0 && addresses.size() < kMaxEntries) {
                        addresses.push_back(address);
                    }
                });
}

bool COrluneNetlinkRoute::ReadLinks(std::vector<Link>& links) {
    links.clear();
    ifinfomsg request{};
    request.ifi_family = AF_UNSPEC;
    return Dump(RTM_GETLINK, RTM_NEWLINK, &request, sizeof(request),
                [&](const std::uint8_t* payload, std::size_t size) {
                    ifinfomsg message;
                    if (size < sizeof(message) || links.size() >= kMaxEntries) {
                        return;
                    }
                    std::memcpy(&message, payload, sizeof(message));
                    Link link;
                    link.m_nIndex = static_cast<std::uint32_t>(message.ifi_index);
                    link.m_nFlags = message.ifi_flags;
                    const std::size_t offset = NLMSG_ALIGN(sizeof(message));
                    if (size < offset) {
                        return;
                    }
                    ForEachAttribute(payload + offset, size - offset,
                                     [&](unsigned type, const std::uint8_t* value, std::size_t length) {
                                         if (type == IFLA_ADDRESS) {
                                             link.m_vecHardware.assign(value, value + length);
                                         }
                                     });
                    links.push_back(std::move(link));
                });
}

template <typename Parse>
bool COrluneNetlinkRoute::Dump(std::uint16_t type, std::uint16_t answerType, const void* body, std::uint32_t bodySize,
                               Parse&& parse) {
    if (m_nSocket < 0) {
        return false;
    }
    const std::uint32_t sequence = ++m_nSequence;
    std::vector<std::uint8_t> request(Align(NLMSG_HDRLEN + bodySize), 0);
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(request.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header.nlmsg_seq = sequence;
    std::memcpy(request.data(), &header, sizeof(header));
    std::memcpy(request.data() + NLMSG_HDRLEN, body, bodySize);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_nSocket, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof(kernel)) != static_cast<ssize_t>(request.size())) {
        ORLUNE_LOG_LIMITED(orlune::eError,
                           "COrluneNetlinkRoute::Dump - request failed: " + std::string(std::strerror(errno)));
        return false;
    }
    std::vector<std::uint8_t> buffer(kReceiveBufferSize);
    // Every part of the answer is read, even past an error, so that no
    // stale part is taken for the answer of the next request.
    bool whole = true;
    for (;;) {
        const ssize_t received = ::recv(m_nSocket, buffer.data(), buffer.size(), 0);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneNetlinkRoute::Dump - no answer: " + std::string(std::strerror(errno)));
            return false;
        }
        std::size_t left = static_cast<std::size_t>(received);
        const std::uint8_t* cursor = buffer.data();
        while (left >= sizeof(nlmsghdr)) {
            std::memcpy(&header, cursor, sizeof(header));
            if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > left) {
                break;
            }
            if (header.nlmsg_seq == sequence) {
                if (header.nlmsg_type == NLMSG_DONE) {
                    return whole;
                }
                if (header.nlmsg_type == NLMSG_ERROR || (header.nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
                    whole = false;
                    if (header.nlmsg_type == NLMSG_ERROR) {
                        return false;
                    }
                } else if (header.nlmsg_type == answerType) {
                    parse(cursor + NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
                }
            }
            const std::size_t step = Align(header.nlmsg_len);
            if (step >= left) {
                break;
            }
            cursor += step;
            left -= step;
        }
    }
}
