#pragma once

// Test helper: a small network of hosts, each a network namespace of its own
// with one interface on a shared bridge, so that broadcasts and unicasts
// between "computers" can be tested with real sockets.
//
//     ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
//     COrluneNetnsLab lab(2);                       // hosts 0 and 1
//     if (!lab.IsReady()) GTEST_SKIP() << lab.GetReason();
//     auto socket = lab.RunIn(0, [&] { ...open and bind here...; });
//
// The bridge and the hosts' peers live in the namespace of the test command
// (scripts/netns-run), never in the machine's own: the lab refuses to build
// anything unless ORLUNE_TEST_NETNS is "1". They carry no address there, so
// other tests sharing that namespace still see loopback alone. Host i has
// the address 10.77.0.(i+1)/24 (broadcast 10.77.0.255) on "eth0", loopback
// up, and the routing table the kernel makes of that alone: no gateway.
// AddUplink gives a host a second link that holds its default route.
//
// A socket belongs to the namespace of the thread that opened it, so code
// that opens sockets runs through RunIn, which runs it on a new thread
// inside the host's namespace and waits for it. Sockets opened there keep
// working from any thread afterwards. The hosts are anonymous namespaces
// held open by descriptors: they vanish with the lab (or the process), and
// the destructor removes the bridge and its ports.

#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sched.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace orlune::test {

// True inside the private namespace that scripts/netns-run makes.
inline bool InPrivateNetns() {
    const char* value = std::getenv("ORLUNE_TEST_NETNS");
    return value != nullptr && std::string(value) == "1";
}

}  // namespace orlune::test

// Skips a test that needs broadcast or namespaces when it does not run
// inside the test command's private namespace.
#define ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS()                                                          \
    do {                                                                                             \
        if (!::orlune::test::InPrivateNetns()) {                                                     \
            GTEST_SKIP() << "needs the private network namespace of the test command: run it under " \
                            "scripts/netns-run (ORLUNE_TEST_NETNS=1)";                               \
        }                                                                                            \
    } while (false)

class COrluneNetnsLab {
public:
    explicit COrluneNetnsLab(unsigned hostCount) {
        if (!orlune::test::InPrivateNetns()) {
            m_strReason = "not inside the test command's private network namespace (ORLUNE_TEST_NETNS)";
            return;
        }
        const std::string tag = std::to_string(::getpid());
        m_strBridge = "olb" + tag;
        // The bridge and the hosts' ports get no address of their own (no
        // IPv6 link-local one either): other tests share this namespace, and
        // name look-ups with address configuration checks (getaddrinfo's
        // AI_ADDRCONFIG) must keep seeing loopback alone there. With an IPv6
        // address beside it they resolve "127.0.0.1" no more.
        if (!Run("ip link add " + m_strBridge + " type bridge") ||
            !Run("ip link set " + m_strBridge + " addrgenmode none") || !Run("ip link set " + m_strBridge + " up")) {
            m_strReason = "cannot make a bridge here";
            m_strBridge.clear();
            return;
        }
        for (unsigned host = 0; host < hostCount; ++host) {
            if (!AddHost(tag, host)) {
                return;
            }
        }
        m_bReady = true;
    }

    ~COrluneNetnsLab() {
        for (const std::string& port : m_vecPorts) {
            Run("ip link del " + port);
        }
        if (!m_strBridge.empty()) {
            Run("ip link del " + m_strBridge);
        }
        for (int fd : m_vecNamespaces) {
            ::close(fd);
        }
    }

    COrluneNetnsLab(const COrluneNetnsLab&) = delete;
    COrluneNetnsLab& operator=(const COrluneNetnsLab&) = delete;

    bool IsReady() const { return m_bReady; }
    // Why the lab could not be built; empty when it is ready.
    const std::string& GetReason() const { return m_strReason; }
    unsigned GetHostCount() const { return static_cast<unsigned>(m_vecNamespaces.size()); }

    // The host's address in network byte order, and as text.
    static std::uint32_t GetAddress(unsigned host) { return ::inet_addr(GetAddressText(host).c_str()); }
    static std::string GetAddressText(unsigned host) { return "10.77.0." + std::to_string(host + 1); }
    // The bridge's directed broadcast address in network byte order.
    static std::uint32_t GetBroadcastAddress() { return ::inet_addr("10.77.0.255"); }

    // Gives the host a second link, "eth1" with 10.78.0.(host+1)/24, that
    // holds its default route (through 10.78.0.254, which nobody answers),
    // as a teacher's uplink beside the classroom's network. The link's far
    // end stays in the test command's namespace, up and without address, so
    // that what leaves there goes nowhere.
    bool AddUplink(unsigned host) {
        if (host >= m_vecNamespaces.size()) {
            return false;
        }
        const std::string tag = std::to_string(::getpid());
        const std::string port = "olu" + tag + "p" + std::to_string(host);
        const std::string peer = "olu" + tag + "h" + std::to_string(host);
        const std::string path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(m_vecNamespaces[host]);
        if (!Run("ip link add " + port + " type veth peer name " + peer)) {
            return false;
        }
        m_vecPorts.push_back(port);
        if (!Run("ip link set " + port + " addrgenmode none") || !Run("ip link set " + port + " up") ||
            !Run("ip link set " + peer + " netns " + path)) {
            return false;
        }
        const std::string address = "10.78.0." + std::to_string(host + 1);
        return RunIn(host, [&] {
            return Run("ip link set " + peer + " name eth1") && Run("ip addr add " + address + "/24 brd + dev eth1") &&
                   Run("ip link set eth1 up") && Run("ip route add default via 10.78.0.254 dev eth1");
        });
    }

    // The descriptor that holds the host's namespace (for a child process to
    // enter with setns before it execs), or -1 for no such host.
    int GetNamespaceFd(unsigned host) const { return host < m_vecNamespaces.size() ? m_vecNamespaces[host] : -1; }
    // Takes the host's cable out of the bridge (down) or plugs it back (up).
    bool SetCable(unsigned host, bool up) {
        return host < m_vecPorts.size() && Run("ip link set " + m_vecPorts[host] + (up ? " up" : " down"));
    }
    // The host's eth0 hardware address as lower-case hex digits without
    // separators ("" when unreadable).
    std::string GetMacText(unsigned host) {
        // Asked of the host's own stack: /sys shows the namespace it was
        // mounted in, not this one.
        return RunIn(host, [] {
            std::string text;
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            ifreq request{};
            std::snprintf(request.ifr_name, sizeof request.ifr_name, "eth0");
            if (fd >= 0 && ::ioctl(fd, SIOCGIFHWADDR, &request) == 0) {
                char octet[3];
                for (int i = 0; i < 6; ++i) {
                    std::snprintf(octet, sizeof octet, "%02x",
                                  static_cast<unsigned char>(request.ifr_hwaddr.sa_data[i]));
                    text += octet;
                }
            }
            if (fd >= 0) {
                ::close(fd);
            }
            return text;
        });
    }

    // Runs body on a new thread inside the host's namespace, waits for it
    // and hands back what it returned (or rethrows what it threw).
    template <typename Body>
    auto RunIn(unsigned host, Body&& body) -> std::invoke_result_t<Body&> {
        using Result = std::invoke_result_t<Body&>;
        if (host >= m_vecNamespaces.size()) {
            throw std::out_of_range("no such host in the lab");
        }
        const int fd = m_vecNamespaces[host];
        std::packaged_task<Result()> task([fd, &body]() -> Result {
            if (::setns(fd, CLONE_NEWNET) != 0) {
                throw std::runtime_error("setns failed");
            }
            return body();
        });
        std::future<Result> result = task.get_future();
        std::thread(std::move(task)).join();
        return result.get();
    }

private:
    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    bool AddHost(const std::string& tag, unsigned host) {
        // A namespace of its own, held by a descriptor opened by the thread
        // that entered it.
        int fd = -1;
        std::thread([&fd] {
            if (::unshare(CLONE_NEWNET) == 0) {
                fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
            }
        }).join();
        if (fd < 0) {
            m_strReason = "cannot make a network namespace here";
            return false;
        }
        m_vecNamespaces.push_back(fd);

        const std::string port = "olv" + tag + "p" + std::to_string(host);
        const std::string peer = "olv" + tag + "h" + std::to_string(host);
        const std::string path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
        if (!Run("ip link add " + port + " type veth peer name " + peer)) {
            m_strReason = "cannot make a veth pair here";
            return false;
        }
        m_vecPorts.push_back(port);
        if (!Run("ip link set " + port + " addrgenmode none") ||
            !Run("ip link set " + port + " master " + m_strBridge) || !Run("ip link set " + port + " up") ||
            !Run("ip link set " + peer + " netns " + path)) {
            m_strReason = "cannot join a veth pair to the bridge";
            return false;
        }
        const std::string address = GetAddressText(host);
        const bool configured = RunIn(host, [&] {
            return Run("ip link set lo up") && Run("ip link set " + peer + " name eth0") &&
                   Run("ip addr add " + address + "/24 brd + dev eth0") && Run("ip link set eth0 up");
        });
        if (!configured) {
            m_strReason = "cannot configure the host namespace";
            return false;
        }
        return true;
    }

    bool m_bReady = false;
    std::string m_strReason;
    std::string m_strBridge;
    std::vector<std::string> m_vecPorts;
    std::vector<int> m_vecNamespaces;
};
