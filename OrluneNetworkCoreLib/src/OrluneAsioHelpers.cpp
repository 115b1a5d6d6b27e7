#include "OrluneAsioHelpers.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include <boost/asio/ip/udp.hpp>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

namespace orlune {

std::uint32_t GetIPAddress(const boost::asio::ip::address& address) {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        if (!address.is_v4()) {
            LogWarning("orlune::GetIPAddress - can't handle v6 socket type.");
            return 0;
        }
        const auto bytes = address.to_v4().to_bytes();
        std::uint32_t ip = 0;
        static_assert(sizeof(ip) == sizeof(bytes));
        std::memcpy(&ip, bytes.data(), sizeof(ip));
        return ip;
    });
}

std::string GetStringAddress(const boost::asio::ip::address& address, std::uint16_t port) {
    return ORLUNE_GUARDED(std::string(), [&] {
        std::ostringstream text;
        text << boost::asio::ip::udp::endpoint(address, port);
        return text.str();
    });
}

boost::asio::ip::address_v4 MakeAddressV4(std::uint32_t ip) {
    boost::asio::ip::address_v4::bytes_type bytes;
    static_assert(sizeof(ip) == sizeof(bytes));
    std::memcpy(bytes.data(), &ip, sizeof(ip));
    return boost::asio::ip::address_v4(bytes);
}

void KeepFromChildPrograms(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags < 0 || ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) < 0) {
        LogWarning("orlune::KeepFromChildPrograms - cannot mark descriptor " + std::to_string(descriptor) +
                   " close-on-exec: " + std::strerror(errno) + ".");
    }
}

}  // namespace orlune
