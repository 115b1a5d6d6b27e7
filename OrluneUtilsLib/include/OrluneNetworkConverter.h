#pragma once

#include <cstdint>
#include <string>

namespace orlune {

// Dotted-decimal text of an IPv4 address held with its octets in network
// order (the first octet in the least significant byte). Both throw
// std::system_error when the conversion fails (EINVAL for bad text).
std::string ip_address_to_string(std::uint32_t address);
std::uint32_t string_to_ip_address(const std::string& text);

}  // namespace orlune
