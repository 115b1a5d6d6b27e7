#include "OrluneNetworkConverter.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace orlune {

std::string ip_address_to_string(std::uint32_t address) {
    in_addr raw{};
    std::memcpy(&raw, &address, sizeof(address));
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &raw, text, sizeof(text)) == nullptr) {
        throw std::system_error(errno, std::system_category(), "inet_ntop");
    }
    return text;
}

std::uint32_t string_to_ip_address(const std::string& text) {
    in_addr raw{};
    // inet_pton reads a C string: a NUL inside the text must not cut it short.
    if (text.find('\0') != std::string::npos || inet_pton(AF_INET, text.c_str(), &raw) != 1) {
        throw std::system_error(EINVAL, std::system_category(), "inet_pton");
    }
    std::uint32_t address = 0;
    std::memcpy(&address, &raw, sizeof(address));
    return address;
}

}  // namespace orlune
