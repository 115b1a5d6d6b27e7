// The namespace lab, as the other tests sharing the test command's namespace
// see it while a lab stands.

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "OrluneNetnsLab.h"
#include "OrluneTestWait.h"

namespace {

// True once the interface is up with its carrier (IFF_RUNNING), as the
// current network namespace sees it.
bool Running(const std::string& name) {
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) {
        return false;
    }
    ifreq request{};
    name.copy(request.ifr_name, IFNAMSIZ - 1);
    const bool running = ::ioctl(probe, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_RUNNING) != 0;
    ::close(probe);
    return running;
}

// IPv4 and IPv6 addresses on this process's lab interfaces (its bridge and
// the hosts' ports) in the current namespace; -1 when they cannot be read.
int LabAddressCount() {
    const std::string bridge = "olb" + std::to_string(::getpid());
    const std::string ports = "olv" + std::to_string(::getpid()) + "p";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return -1;
    }
    int count = 0;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        const std::string name = entry->ifa_name;
        const bool lab = name == bridge || name.rfind(ports, 0) == 0;
        const int family = entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        count += lab && (family == AF_INET || family == AF_INET6) ? 1 : 0;
    }
    ::freeifaddrs(list);
    return count;
}

// As an HTTP client looks up its loopback server: with the check that the
// machine has an address of the family (asio's resolver asks for it).
bool LoopbackResolvesWithTheAddressCheck() {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* result = nullptr;
    const int error = ::getaddrinfo("127.0.0.1", "80", &hints, &result);
    if (result != nullptr) {
        ::freeaddrinfo(result);
    }
    return error == 0;
}

}  // namespace

// An IPv6 link-local address on the lab's bridge was enough for the check
// to find IPv6 but no IPv4 beside loopback: "127.0.0.1" then failed to
// resolve in every test process sharing the namespace.
TEST(NetnsLab, LeavesNoAddressInTheSharedNamespace) {
    ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
    COrluneNetnsLab lab(2);
    if (!lab.IsReady()) {
        GTEST_SKIP() << lab.GetReason();
    }
    // Up with its ports joined: the moment a link-local address would come.
    const std::string bridge = "olb" + std::to_string(::getpid());
    ASSERT_TRUE(OrluneWaitUntil([&] { return Running(bridge); }, std::chrono::seconds(30)));
    EXPECT_EQ(LabAddressCount(), 0);
    EXPECT_TRUE(LoopbackResolvesWithTheAddressCheck());
}
