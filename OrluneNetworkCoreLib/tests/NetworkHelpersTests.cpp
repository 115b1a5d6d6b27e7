#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <unistd.h>

#include <boost/asio/ip/address.hpp>
#include <gtest/gtest.h>

#include "OrluneAsioHelpers.h"
#include "OrluneNetworkHelpers.h"
#include "OrluneNetlinkRoute.h"
#include "OrluneNetworkHelpersLinux.h"
#include "OrluneLogCapture.h"
#include "OrluneTestNetns.h"
#include "OrluneTestWait.h"

namespace {

std::uint32_t Ip(const char* text) {
    in_addr address{};
    EXPECT_EQ(inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

std::array<std::uint8_t, 4> Bytes(std::uint32_t ip) {
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &ip, sizeof(ip));
    return bytes;
}

TEST(NetworkHelpers, ByteOrderSwapsOnThisHost) {
    EXPECT_EQ(orlune::host_to_network_long(0x01020304u), 0x04030201u);
    EXPECT_EQ(orlune::network_to_host_long(0x04030201u), 0x01020304u);
    EXPECT_EQ(orlune::host_to_network_short(0x1234), 0x3412);
    EXPECT_EQ(orlune::network_to_host_short(0x3412), 0x1234);
}

TEST(NetworkHelpers, MacOfAddressZeroIsRefused) {
    COrluneLogCapture log;
    std::uint64_t mac = 0x1234;
    EXPECT_FALSE(orlune::GetMACAddress(0, mac));
    EXPECT_EQ(mac, 0x1234u);
    EXPECT_EQ(log.Count("ERROR", "orlune::GetMACAddress - invalid IP address parameter"), 1u);
}

TEST(NetworkHelpers, LoopbackHasTheEmptyHardwareAddress) {
    orlune::ORLUNE_IP_ADDRESS ip{Ip("127.0.0.1")};
    orlune::ORLUNE_MAC_ADDRESS mac{0xFFFF};
    EXPECT_TRUE(orlune::GetMACAddress(ip, mac));
    EXPECT_EQ(mac.m_nMACAddress, 0u);
}

TEST(NetworkHelpers, AddressOfNoInterfaceFailsQuietly) {
    COrluneLogCapture log;
    std::uint64_t mac = 7;
    EXPECT_FALSE(orlune::GetMACAddress(Ip("203.0.113.77"), mac));
    EXPECT_EQ(mac, 7u);
    EXPECT_TRUE(log.Records().empty());
}

TEST(NetworkHelpers, MacValuePutsTheFirstOctetLowest) {
    const std::uint8_t ethernet[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(orlune::MakeMACValue(ethernet, sizeof(ethernet)), 0x060504030201u);
    EXPECT_EQ(orlune::MakeMACValue(ethernet, 0), 0u);
    // A hardware address longer than eight octets is cut, never shifted
    // past the 64 bits.
    const std::uint8_t longer[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(orlune::MakeMACValue(longer, sizeof(longer)), 0x0807060504030201u);
}

// A real interface with a known hardware address, inside the namespace: its
// plain address, an alias ("<dev>:7") and one whose label is no device's
// name at all ("zzz"), which the kernel accepts.
TEST(NetworkHelpers, MacOfAnInterfaceWhateverItsAddressesAreLabelled) {
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    // Unique per process: several test processes share the namespace.
    const unsigned pid = static_cast<unsigned>(getpid());
    const unsigned a = (pid >> 16) & 0xFF, b = (pid >> 8) & 0xFF, c = pid & 0xFF;
    const std::string device = "orlm" + std::to_string(pid);
    const std::string peer = "orlp" + std::to_string(pid);
    char mac[32];
    std::snprintf(mac, sizeof(mac), "02:00:00:%02x:%02x:%02x", a, b, c);
    // pids stay below 2^22, so a is below 64 and the alias, 128 higher, and
    // the odd label's address, 192 higher, are never another process's.
    const std::string tail = "." + std::to_string(b) + "." + std::to_string(c);
    const std::string plain = "10." + std::to_string(a) + tail;
    const std::string alias = "10." + std::to_string(128 + a) + tail;
    const std::string odd = "10." + std::to_string(192 + a) + tail;
    const std::string setup = "ip link add " + device + " address " + mac + " type veth peer name " + peer +
                              " && ip addr add " + plain + "/32 dev " + device + " && ip addr add " + alias +
                              "/32 label " + device + ":7 dev " + device + " && ip addr add " + odd +
                              "/32 label zzz dev " + device;
    ASSERT_EQ(std::system(setup.c_str()), 0) << setup;

    const std::uint64_t expected = 0x02u | (static_cast<std::uint64_t>(a) << 24) |
                                   (static_cast<std::uint64_t>(b) << 32) | (static_cast<std::uint64_t>(c) << 40);
    std::uint64_t value = 0;
    EXPECT_TRUE(orlune::GetMACAddress(Ip(plain.c_str()), value));
    EXPECT_EQ(value, expected);
    for (const std::string& address : {alias, odd}) {
        value = 0;
        EXPECT_TRUE(orlune::GetMACAddress(Ip(address.c_str()), value)) << address;
        EXPECT_EQ(value, expected) << address;
    }

    EXPECT_EQ(std::system(("ip link del " + device).c_str()), 0);
}

// The broadcast address of an interface address, whether the kernel was
// given one ("brd +" or "brd a.b.c.d") or not, as a static "ip addr add
// a/24" leaves it.
TEST(NetworkHelpers, TheBroadcastAddressComesFromThePrefixWhenNoneWasGiven) {
    const struct {
        const char* szLocal;
        const char* szGiven;  // null: none given
        unsigned nPrefix;
        const char* szExpected;  // null: none
    } cases[] = {
        {"10.0.0.5", nullptr, 24, "10.0.0.255"},
        {"192.168.7.130", nullptr, 25, "192.168.7.255"},
        {"172.16.3.9", nullptr, 16, "172.16.255.255"},
        {"192.168.1.5", nullptr, 30, "192.168.1.7"},
        {"10.1.2.3", nullptr, 8, "10.255.255.255"},
        // Point-to-point halves and single hosts have no broadcast address.
        {"10.0.0.4", nullptr, 31, nullptr},
        {"10.0.0.5", nullptr, 32, nullptr},
        // What the kernel was given is kept, even where the prefix says
        // otherwise.
        {"10.0.0.5", "10.0.0.255", 24, "10.0.0.255"},
        {"10.0.0.5", "10.0.255.255", 24, "10.0.255.255"},
        {"192.168.1.5", "192.168.1.7", 30, "192.168.1.7"},
    };
    for (const auto& c : cases) {
        const std::uint32_t given = c.szGiven != nullptr ? Ip(c.szGiven) : 0;
        const std::uint32_t expected = c.szExpected != nullptr ? Ip(c.szExpected) : 0;
        EXPECT_EQ(orlune::DirectedBroadcast(Ip(c.szLocal), given, c.nPrefix), expected)
            << c.szLocal << "/" << c.nPrefix << " given " << (c.szGiven != nullptr ? c.szGiven : "none");
    }
}

// A live interface whose address was added without a broadcast address:
// datagrams go to the top of its subnet.
TEST(NetworkHelpers, AnAddressAddedWithoutABroadcastAddressIsBroadcastToTheTopOfItsSubnet) {
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    // Unique per process, and apart from the addresses of the case above.
    const unsigned pid = static_cast<unsigned>(getpid());
    const unsigned a = (pid >> 16) & 0xFF, b = (pid >> 8) & 0xFF, c = pid & 0xFF;
    const std::string device = "orlb" + std::to_string(pid);
    const std::string peer = "orlq" + std::to_string(pid);
    const std::string net = "10." + std::to_string(64 + a) + "." + std::to_string(b) + ".";
    const std::string setup = "ip link add " + device + " type veth peer name " + peer + " && ip addr add " + net +
                              std::to_string(c == 255 ? 254 : c) + "/24 dev " + device + " && ip link set " + peer +
                              " up && ip link set " + device + " up";
    ASSERT_EQ(std::system(setup.c_str()), 0) << setup;

    COrluneNetlinkRoute route;
    ASSERT_TRUE(route.Open());
    // The carrier comes when both ends are up; the kernel may report it a
    // moment after the command returned.
    std::vector<std::uint32_t> targets;
    const std::uint32_t expected = Ip((net + "255").c_str());
    OrluneWaitUntil([&] {
        targets = orlune::GetBroadcastAddresses_linux(route);
        return std::find(targets.begin(), targets.end(), expected) != targets.end();
    });
    EXPECT_NE(std::find(targets.begin(), targets.end(), expected), targets.end()) << net << "255";
    EXPECT_EQ(std::find(targets.begin(), targets.end(), Ip((net + "127").c_str())), targets.end());

    EXPECT_EQ(std::system(("ip link del " + device).c_str()), 0);
}

TEST(NetworkHelpers, NoBestInterface) {
    std::uint32_t ip = Ip("192.168.1.20");
    EXPECT_FALSE(orlune::GetBestInterfaceIP(ip));
    EXPECT_EQ(ip, 0u);
    orlune::ORLUNE_IP_ADDRESS wrapped{Ip("10.0.0.1")};
    EXPECT_FALSE(orlune::GetBestInterfaceIP(wrapped));
    EXPECT_EQ(wrapped.m_nIPAddress, 0u);
}

TEST(NetworkHelpers, LocalhostResolvesToLoopback) {
    std::uint32_t ip = 0;
    std::string text;
    EXPECT_TRUE(orlune::GetComputerByName("localhost", ip, text));
    EXPECT_EQ(Bytes(ip), (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
}

TEST(NetworkHelpers, UnknownNameFailsAndKeepsTheAddress) {
    // Outside the namespace the lookup could ask a real name server.
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    std::uint32_t ip = Ip("10.1.2.3");
    std::string text;
    EXPECT_FALSE(orlune::GetComputerByName("no-such-host.invalid", ip, text));
    EXPECT_EQ(ip, Ip("10.1.2.3"));
    EXPECT_FALSE(orlune::GetComputerByName("", ip, text));
    EXPECT_EQ(ip, Ip("10.1.2.3"));
}

TEST(NetworkHelpers, AsioAddressToNumber) {
    const auto v4 = boost::asio::ip::make_address("192.168.1.20");
    EXPECT_EQ(Bytes(orlune::GetIPAddress(v4)), (std::array<std::uint8_t, 4>{192, 168, 1, 20}));
    EXPECT_EQ(orlune::MakeAddressV4(orlune::GetIPAddress(v4)), v4.to_v4());

    COrluneLogCapture log;
    EXPECT_EQ(orlune::GetIPAddress(boost::asio::ip::make_address("::1")), 0u);
    EXPECT_EQ(log.Count("WARNING", "orlune::GetIPAddress - can't handle v6 socket type."), 1u);
}

TEST(NetworkHelpers, AsioAddressToText) {
    EXPECT_EQ(orlune::GetStringAddress(boost::asio::ip::make_address("0.0.0.0"), 4242), "0.0.0.0:4242");
    EXPECT_EQ(orlune::GetStringAddress(boost::asio::ip::make_address("192.168.1.20"), 65535), "192.168.1.20:65535");
    EXPECT_EQ(orlune::GetStringAddress(boost::asio::ip::make_address("::1"), 80), "[::1]:80");
}

}  // namespace
