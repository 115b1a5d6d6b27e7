#include "OrluneNetworkHelpers.h"

#include <arpa/inet.h>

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
    try {
        if (ip == 0) {
            LogError("orlune::GetMACAddress - invalid IP address parameter");
            return false;
        }
        return GetMACAddress_linux(ip, mac);
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool GetMACAddress(const ORLUNE_IP_ADDRESS& ip, ORLUNE_MAC_ADDRESS& mac) {
    return GetMACAddress(ip.m_nIPAddress, mac.m_nMACAddress);
}

bool GetBestInterfaceIP(std::uint32_t& ip) {
    try {
        return GetBestInterfaceIP_linux(ip);
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

bool GetBestInterfaceIP(ORLUNE_IP_ADDRESS& ip) {
    return GetBestInterfaceIP(ip.m_nIPAddress);
}

bool GetComputerByName(const std::string& name, std::uint32_t& ip, std::string& text) {
    try {
        return GetComputerByName_linux(name, ip, text);
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
        return false;
    }
}

}  // namespace orlune
