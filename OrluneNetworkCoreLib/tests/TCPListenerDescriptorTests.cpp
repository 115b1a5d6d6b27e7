// The TCP listener with the process out of descriptors. A program of its
// own: it lowers its own descriptor limit, which no other suite may feel.

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneAcceptorEvents.h"
#include "OrluneBaseListenerEngine.h"
#include "OrluneBaseSocket.h"
#include "OrluneTestPorts.h"
#include "OrluneTestWait.h"

namespace {

// Accepts that failed for lack of descriptors, counted by this program's
// own accept in front of the C library's.
std::atomic<unsigned> g_nExhausted{0};

}  // namespace

extern "C" int accept(int fd, sockaddr* __restrict address, socklen_t* __restrict length) {
    using Accept = int (*)(int, sockaddr*, socklen_t*);
    static const auto real = reinterpret_cast<Accept>(::dlsym(RTLD_NEXT, "accept"));
    const int result = real(fd, address, length);
    if (result < 0 && (errno == EMFILE || errno == ENFILE)) {
        const int saved = errno;
        ++g_nExhausted;
        errno = saved;
    }
    return result;
}

namespace {

using namespace std::chrono_literals;

// Listens through its engine base and keeps every socket it accepts.
class CKeepingComponent : public COrluneBaseListenerEngine,
                          public IOrluneAcceptorEvents,
                          public std::enable_shared_from_this<CKeepingComponent> {
public:
    void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecSockets.push_back(socket);
    }

    std::size_t Count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_vecSockets.size();
    }

    // Closes the first count sockets still open and waits until each let
    // its descriptor go.
    bool CloseSome(std::size_t count) {
        std::vector<std::shared_ptr<COrluneBaseSocket>> closing;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            for (const auto& socket : m_vecSockets) {
                if (closing.size() < count && !socket->IsCloseState()) {
                    closing.push_back(socket);
                }
            }
        }
        for (const auto& socket : closing) {
            socket->Close();
        }
        return closing.size() == count && OrluneWaitUntil(
                                              [&] {
                                                  for (const auto& socket : closing) {
                                                      if (socket->GetSocketState() != COrluneBaseSocket::eClosed) {
                                                          return false;
                                                      }
                                                  }
                                                  return true;
                                              },
                                              30s);
    }

private:
    std::mutex m_lock;
    std::vector<std::shared_ptr<COrluneBaseSocket>> m_vecSockets;
};

int LowestFreeDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY);
    if (fd >= 0) {
        ::close(fd);
    }
    return fd;
}

// More connections come than the process may open descriptors for: the
// listener takes what it can, waits while none is left (its reserve let go,
// so the process can still open a file), and takes the others as
// descriptors free up; a sanitizer finding on the way ends the program, and
// the case with it.
TEST(TcpListenerOutOfDescriptors, AcceptingWaitsAndResumesAsDescriptorsFreeUp) {
    constexpr std::size_t kClients = 24;
    constexpr int kSpare = 6;
    auto component = std::make_shared<CKeepingComponent>();
    const std::uint16_t port = OrluneFreeTcpPort();
    ASSERT_TRUE(component->StartListening(component, port, 0));

    // The clients' descriptors are made while there are descriptors.
    std::vector<int> clients;
    for (std::size_t i = 0; i < kClients; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        clients.push_back(fd);
    }
    rlimit normal{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &normal), 0);
    const int lowestFree = LowestFreeDescriptor();
    ASSERT_GE(lowestFree, 0);
    rlimit low = normal;
    low.rlim_cur = static_cast<rlim_t>(lowestFree + kSpare);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::size_t connected = 0;
    for (const int fd : clients) {
        connected += ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 1 : 0;
    }
    // The listener runs out, and tries again after the first failure.
    const bool exhausted = OrluneWaitUntil([] { return g_nExhausted.load() >= 2; }, 30s);
    const std::size_t whileExhausted = component->Count();
    // Out of descriptors, the listener lets its reserve go: the rest of the
    // process can still open one. Each retry takes the reserve again for a
    // moment, so the test looks for a while.
    const bool spare = OrluneWaitUntil(
        [] {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                return false;
            }
            ::close(fd);
            return true;
        },
        10s);
    // Descriptors freed up: the waiting connections are taken again.
    const bool closed = component->CloseSome(4);
    const bool resumed = OrluneWaitUntil([&] { return component->Count() >= whileExhausted + 4; }, 30s);
    const unsigned failuresBeforeRestore = g_nExhausted.load();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &normal), 0);

    EXPECT_EQ(connected, kClients);
    EXPECT_TRUE(exhausted) << g_nExhausted.load();
    EXPECT_LT(whileExhausted, kClients);
    EXPECT_TRUE(spare) << "the listener kept its reserve while out of descriptors";
    EXPECT_TRUE(closed);
    EXPECT_TRUE(resumed) << component->Count() << " accepted, " << whileExhausted << " before the close";
    EXPECT_GE(failuresBeforeRestore, 2u);
    // With the limit back, every connection is accepted.
    EXPECT_TRUE(OrluneWaitUntil([&] { return component->Count() == kClients; }, 30s)) << component->Count();
    for (const int fd : clients) {
        ::close(fd);
    }
    EXPECT_TRUE(component->StopListening());
}

}  // namespace
