#include "OrluneNetworkHelpers.h"

#include <arpa/inet.h>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneNetworkHelpersLinux.h"

namespace orlune {

std::uint32_t network_to_host_long(std::uint32_t value) {
    return ntohl(value);
}
std::uint32_t host_to_network_long(std::uint32_t value) {
    return htonl(value);
}
std::uint16_t network_to_host_short(std::uint16_t value) {
    return ntohs(value);
}
std::uint16_t host_to_network_short(std::uint16_t value) {
    return htons(value);
}

bool GetMACAddress(std::uint32_t ip, std::uint64_t& mac) {
    return ORLUNE_GUARDED(false, [&] {
        if (ip == 0) {
            LogError("orlune::GetMACAddress - invalid IP address parameter");
            return false;
        }
        return GetMACAddress_linux(ip, mac);
    });
}

bool GetMACAddress(const ORLUNE_IP_ADDRESS& ip, ORLUNE_MAC_ADDRESS& mac) {
    return GetMACAddress(ip.m_nIPAddress, mac.m_nMACAddress);
}

bool GetBestInterfaceIP(std::uint32_t& ip) {
    return ORLUNE_GUARDED(false, [&] { return GetBestInterfaceIP_linux(ip); });
}

bool GetBestInterfaceIP(ORLUNE_IP_ADDRESS& ip) {
    return GetBestInterfaceIP(ip.m_nIPAddress);
}

bool GetComputerByName(const std::string& name, std::uint32_t& ip, std::string& text) {
    return ORLUNE_GUARDED(false, [&] { return GetComputerByName_linux(name, ip, text); });
}

}  // namespace orlune
