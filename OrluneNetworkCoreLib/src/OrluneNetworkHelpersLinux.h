#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The Linux implementations behind the portable entry points.
namespace orlune {

bool GetMACAddress_linux(std::uint32_t ip, std::uint64_t& mac);
bool GetBestInterfaceIP_linux(std::uint32_t& ip);
bool GetComputerByName_linux(const std::string& name, std::uint32_t& ip, std::string& text);

// Packs a hardware address into the 64-bit form, first octet lowest. Octets
// beyond the eighth do not fit and are cut.
std::uint64_t MakeMACValue(const std::uint8_t* octets, std::size_t length);

}  // namespace orlune
