#pragma once

#include <cstdint>
#include <string>

namespace orlune {

// An IPv4 address in network byte order: its bytes in memory are the octets
// in written order. 0 means no address.
struct ORLUNE_IP_ADDRESS {
    std::uint32_t m_nIPAddress = 0;
};

// A hardware address: octet i (in transmission order) is bits 8*i..8*i+7,
// the bytes above the address's length are 0.
struct ORLUNE_MAC_ADDRESS {
    std::uint64_t m_nMACAddress = 0;
};

std::uint32_t network_to_host_long(std::uint32_t value);
std::uint32_t host_to_network_long(std::uint32_t value);
std::uint16_t network_to_host_short(std::uint16_t value);
std::uint16_t host_to_network_short(std::uint16_t value);

// The hardware address of the interface that holds ip; mac is left unchanged
// on failure.
bool GetMACAddress(std::uint32_t ip, std::uint64_t& mac);
bool GetMACAddress(const ORLUNE_IP_ADDRESS& ip, ORLUNE_MAC_ADDRESS& mac);

// There is no best-interface lookup: ip becomes 0 and the result is false.
bool GetBestInterfaceIP(std::uint32_t& ip);
bool GetBestInterfaceIP(ORLUNE_IP_ADDRESS& ip);

// The first IPv4 address of a computer name; blocks until the resolver
// answers. ip is left unchanged on failure; text is not used.
bool GetComputerByName(const std::string& name, std::uint32_t& ip, std::string& text);

}  // namespace orlune
