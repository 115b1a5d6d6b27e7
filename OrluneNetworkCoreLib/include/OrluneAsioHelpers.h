#pragma once

#include <cstdint>
#include <string>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/address_v4.hpp>

namespace orlune {

// The IPv4 address in network byte order (its bytes in memory are the
// octets in written order); 0 with a WARNING for an IPv6 address.
std::uint32_t GetIPAddress(const boost::asio::ip::address& address);

// "a.b.c.d:port" for IPv4, "[v6]:port" for IPv6; empty when no text can be
// made.
std::string GetStringAddress(const boost::asio::ip::address& address, std::uint16_t port);

// The inverse of GetIPAddress for the sockets: the 32 bits are used as the
// address's bytes unchanged.
boost::asio::ip::address_v4 MakeAddressV4(std::uint32_t ip);

// Marks a descriptor close-on-exec. The sockets are opened without it, and a
// program the application starts (a help browser, a helper) would otherwise
// hold a classroom's port open, and a later start could not listen on it.
void KeepFromChildPrograms(int descriptor);

}  // namespace orlune
