// How many system calls a burst of queued sends costs the TCP socket: small
// storages are copied side by side, consecutive storages go out in one
// gathered write, and a write holds a bounded number of storages and bytes.
// A program of its own: it counts the sends of the whole process through
// its own send and sendmsg in front of the C library's.

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneTestStorage.h"
#include "OrluneTestTcpConnection.h"

namespace {

// The port whose connections' writes are counted (0: none), and how many
// writes moved bytes to it.
std::atomic<std::uint16_t> g_nWatchedPort{0};
std::atomic<unsigned> g_nWrites{0};

void NoteWrite(int fd, ssize_t result) {
    const std::uint16_t port = g_nWatchedPort.load();
    if (port == 0 || result <= 0) {
        return;
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port) {
        ++g_nWrites;
    }
}

}  // namespace

extern "C" ssize_t sendmsg(int fd, const msghdr* message, int flags) {
    using SendMessage = ssize_t (*)(int, const msghdr*, int);
    static const auto real = reinterpret_cast<SendMessage>(::dlsym(RTLD_NEXT, "sendmsg"));
    const ssize_t result = real(fd, message, flags);
    const int saved = errno;
    NoteWrite(fd, result);
    errno = saved;
    return result;
}

extern "C" ssize_t send(int fd, const void* data, size_t size, int flags) {
    using Send = ssize_t (*)(int, const void*, size_t, int);
    static const auto real = reinterpret_cast<Send>(::dlsym(RTLD_NEXT, "send"));
    const ssize_t result = real(fd, data, size, flags);
    const int saved = errno;
    NoteWrite(fd, result);
    errno = saved;
    return result;
}

namespace {

using namespace std::chrono_literals;
using Kind = COrluneTestFramingSink::Kind;

// Holds the socket's chain of writes inside the report of one storage until
// let go, so that the storages sent meanwhile wait in its queue together.
class CHoldingSink : public COrluneTestFramingSink {
public:
    bool OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) override {
        if (storage == m_spHeld) {
            m_holding.set_value();
            m_letGo.wait_for(60s);
        }
        return COrluneTestFramingSink::OnDataSent(bytes, storage);
    }

    std::shared_ptr<COrluneBaseStorage> m_spHeld;
    std::promise<void> m_holding;
    std::shared_future<void> m_letGo;
};

struct CBurst {
    const char* pszName;
    std::size_t count;
    std::size_t size;
    // Writes the burst takes at most and at least, when the peer reads
    // everything as it comes.
    unsigned mostWrites;
    unsigned leastWrites;
};

// The peer's receive buffer: room for a whole burst, so that no write of
// one stops short.
constexpr int kPeerBuffer = 8 << 20;

const CBurst kBursts[] = {
    {"a hundred storages of 2 KiB, copied side by side", 100, 2048, 1, 1},
    // Each a buffer of its own: asio hands the kernel a few dozen buffers a
    // call, so that a hundred take more than one.
    {"a hundred storages of 2 KiB and a byte, each written from where it lies", 100, 2049, 100, 2},
    {"1,024 small storages, one write", 1024, 16, 1, 1},
    {"1,025 small storages, one more write", 1025, 16, 2, 2},
    {"a mebibyte of storages, one write", 512, 2048, 1, 1},
    {"a mebibyte and 2 KiB of storages, one more write", 513, 2048, 2, 2},
};

using TcpGathering = COrluneTcpSocketTest;

TEST_F(TcpGathering, ABurstOfQueuedSendsTakesAWritePerBatchOfBoundedStoragesAndBytes) {
    for (const CBurst& burst : kBursts) {
        SCOPED_TRACE(burst.pszName);
        auto& connection = Add();
        auto sink = std::make_shared<CHoldingSink>();
        std::promise<void> letGo;
        sink->m_letGo = letGo.get_future().share();
        connection.m_spSink = sink;
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 0, kPeerBuffer));

        std::vector<std::uint8_t> expected(7, 0xEE);
        sink->m_spHeld = OrluneTestStorage(expected);
        ASSERT_TRUE(connection.m_spSocket->Send(sink->m_spHeld));
        ASSERT_EQ(sink->m_holding.get_future().wait_for(60s), std::future_status::ready);
        std::vector<std::shared_ptr<COrluneBaseStorage>> storages;
        for (std::size_t i = 0; i < burst.count; ++i) {
            const std::vector<std::uint8_t> bytes(burst.size, static_cast<std::uint8_t>(i));
            expected.insert(expected.end(), bytes.begin(), bytes.end());
            storages.push_back(OrluneTestStorage(bytes));
            ASSERT_TRUE(connection.m_spSocket->Send(storages.back()));
        }
        g_nWrites = 0;
        g_nWatchedPort = connection.m_upPeer->Port();
        letGo.set_value();
        std::vector<std::uint8_t> received;
        const bool read = connection.m_upPeer->Read(expected.size(), received);
        const bool reported =
            sink->WaitFor([&](const auto& s) { return s.CountLocked(Kind::eSent) == burst.count + 1; }, 60s);
        g_nWatchedPort = 0;
        ASSERT_TRUE(read);
        ASSERT_TRUE(reported);
        EXPECT_TRUE(received == expected);
        EXPECT_EQ(sink->m_vecSentStorages.size(), burst.count + 1);
        EXPECT_LE(g_nWrites.load(), burst.mostWrites);
        EXPECT_GE(g_nWrites.load(), burst.leastWrites);
        connection.m_spSocket->Close();
    }
}

}  // namespace
