#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class COrluneNetlinkRoute;

// The Linux implementations behind the portable entry points.
namespace orlune {

bool GetMACAddress_linux(std::uint32_t ip, std::uint64_t& mac);
bool GetBestInterfaceIP_linux(std::uint32_t& ip);

// The directed broadcast address (network byte order) of every IPv4 address
// on an interface that is up, has carrier and can broadcast, each once, as
// the route's namespace sees them. Loopback and point-to-point links have
// none. Empty when there is none or the tables cannot be read.
std::vector<std::uint32_t> GetBroadcastAddresses_linux(COrluneNetlinkRoute& route);

// The directed broadcast address of local/prefixLength, given broadcast as
// the kernel reports it (0 for none): an address added without one ("ip addr
// add" without "brd") still has its subnet's broadcast route, so it is
// derived from the prefix. 0 for a /31 or /32, which has none.
std::uint32_t DirectedBroadcast(std::uint32_t local, std::uint32_t broadcast, unsigned prefixLength);
bool GetComputerByName_linux(const std::string& name, std::uint32_t& ip, std::string& text);

// Packs a hardware address into the 64-bit form, first octet lowest. Octets
// beyond the eighth do not fit and are cut.
std::uint64_t MakeMACValue(const std::uint8_t* octets, std::size_t length);

}  // namespace orlune
