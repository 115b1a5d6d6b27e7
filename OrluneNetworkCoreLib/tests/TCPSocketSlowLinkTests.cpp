// The send time-out of a TCP connection to a slow student over a real link:
// two hosts of the namespace lab (each a veth pair into one bridge), the
// system's own buffer sizes, which it grows on such a link to more than a
// megabyte and frees a third at a time, and the time-out a classroom link
// has. Large messages queue behind each other; each must be timed by what
// the peer took of it, not by when the system took it in.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneNetnsLab.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestFramingSink.h"
#include "OrluneTestStorage.h"
#include "OrluneTestWait.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

// What a classroom link gives a message to go out.
constexpr std::uint32_t kTimeoutSeconds = 10;
constexpr std::size_t kMessage = 256 * 1024;
// A weak wireless link: 30 KB/s, taken in steps of a tenth of a second.
constexpr std::size_t kStep = 3000;
constexpr auto kPace = 100ms;
// What the link may carry at once after its reader fell behind (a step
// that ran late or found the system's buffer empty): a second of the link,
// so that it keeps its rate without becoming a fast one.
constexpr std::size_t kCatchUp = 10 * kStep;
// A student that reads slowly keeps the system's receive window full; the
// system closes the window and opens it again only once most of what it
// holds was read, so what the peer acknowledges moves in steps of up to a
// whole window (about 128 KB with stock buffers) a few seconds apart. Over
// one time-out such a peer acknowledges what it read (300 KB) less up to a
// window: a message behind which it must keep its link is at most that
// (about 4.4 s of reading).
constexpr std::size_t kSlowStudentMessage = 128 * 1024;
constexpr std::uint16_t kPort = 47311;

// A plain descriptor, closed with its owner.
class CDescriptor {
public:
    explicit CDescriptor(int fd = -1) : m_fd(fd) {}
    ~CDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// One connection of ours from host 0 to a plain peer on host 1.
class TcpSlowLink : public ::testing::Test {
protected:
    void SetUp() override {
        ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
        m_upLab = std::make_unique<COrluneNetnsLab>(2);
        if (!m_upLab->IsReady()) {
            GTEST_SKIP() << m_upLab->GetReason();
        }
        m_upListener = std::make_unique<CDescriptor>(m_upLab->RunIn(1, [] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(kPort);
            address.sin_addr.s_addr = COrluneNetnsLab::GetAddress(1);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            if (fd >= 0 && (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                            ::listen(fd, 4) != 0)) {
                ::close(fd);
                return -1;
            }
            return fd;
        }));
        ASSERT_GE(m_upListener->Get(), 0);
        m_spSocket = m_upLab->RunIn(0, [&] {
            auto socket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
            if (socket) {
                socket->SetTimeout(kTimeoutSeconds);
                socket->AdviseListener(m_spSink);
                if (!socket->Connect(COrluneNetnsLab::GetAddress(1), kPort)) {
                    socket.reset();
                }
            }
            return socket;
        });
        ASSERT_TRUE(m_spSocket);
        pollfd waiting{m_upListener->Get(), POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 30000), 1);
        m_upPeer = std::make_unique<CDescriptor>(::accept4(m_upListener->Get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_GE(m_upPeer->Get(), 0);
        ASSERT_TRUE(m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eConnect) == 1; }, 30s));
    }

    void TearDown() override {
        if (m_spSocket) {
            m_spSocket->Close();
            EXPECT_TRUE(OrluneWaitUntil([&] { return m_spSocket->GetSocketState() == COrluneBaseSocket::eClosed; }));
        }
        m_upPeer.reset();
        m_upListener.reset();
        m_spSocket.reset();
        m_upLab.reset();
    }

    // Queues count messages of size bytes at once, as a backlog builds up
    // behind a slow student.
    void QueueMessages(std::size_t count, std::size_t size) {
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(m_spSocket->Send(OrluneTestStorage(std::vector<std::uint8_t>(size, 0x40 + i))));
        }
    }

    // Reads total bytes at the slow link's pace; the reader keeps its pace
    // by a clock of its own, whatever the socket does: waiting here paces
    // it and synchronises nothing. The link earns kStep bytes every kPace
    // and keeps up to kCatchUp of what it could not carry yet (a step that
    // ran late or found nothing), so that a busy machine does not slow it
    // down for good. False when the peer's connection failed or nothing
    // came for a whole time-out.
    bool ReadSlowly(std::size_t total) {
        std::vector<std::uint8_t> chunk(kCatchUp);
        std::size_t received = 0;
        std::size_t credit = 0;
        std::size_t stepsEarned = 0;
        const auto start = Clock::now();
        auto lastBytes = start;
        while (received < total) {
            const auto now = Clock::now();
            const auto steps = static_cast<std::size_t>((now - start) / kPace) + 1;
            credit = std::min(credit + (steps - stepsEarned) * kStep, kCatchUp);
            stepsEarned = steps;
            const std::size_t allowed = std::min(credit, total - received);
            const ssize_t got = allowed == 0 ? -1 : ::recv(m_upPeer->Get(), chunk.data(), allowed, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && allowed != 0 && errno != EAGAIN && errno != EINTR)) {
                return false;
            }
            if (got > 0) {
                received += static_cast<std::size_t>(got);
                credit -= static_cast<std::size_t>(got);
                lastBytes = Clock::now();
            } else if (Clock::now() - lastBytes > std::chrono::seconds(kTimeoutSeconds)) {
                return false;
            }
            std::this_thread::sleep_until(start + stepsEarned * kPace);
        }
        return true;
    }

    std::unique_ptr<COrluneNetnsLab> m_upLab;
    std::unique_ptr<CDescriptor> m_upListener;
    std::unique_ptr<CDescriptor> m_upPeer;
    std::shared_ptr<Sink> m_spSink = std::make_shared<Sink>();
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
};

// The student takes every message inside the time-out, while more wait for
// it than the system holds. The system takes in several of them at a time
// and wakes the writer only once a third of its buffer is free again, so
// one write completion may span several messages and the next one come
// long after any message was due. Forty seconds of reading pass several
// such wake-ups.
TEST_F(TcpSlowLink, AStudentReadingThirtyKilobytesASecondKeepsItsLinkBehindLargeMessages) {
    constexpr std::size_t kMessages = 24;
    constexpr std::size_t kRead = 40 * 30000;
    ASSERT_NO_FATAL_FAILURE(QueueMessages(kMessages, kSlowStudentMessage));
    ASSERT_TRUE(ReadSlowly(kRead));
    EXPECT_EQ(m_spSink->CountErrors(orlune::eSendTimedOut), 0u);
    EXPECT_EQ(m_spSink->CountErrors(orlune::eSend), 0u);
    // Some messages went out whole meanwhile; the rest still wait.
    const std::size_t sent = m_spSink->Count(Kind::eSent);
    EXPECT_GE(sent, 1u);
    EXPECT_LT(sent, kMessages);
}

// A student that stops reading while messages wait for it is still failed:
// by the time the message the socket times has waited a whole time-out
// after what the student took last (the system's buffers on both sides
// may take in what was underway, and the socket looks at what the peer
// took when the time-out of the message before it ended).
TEST_F(TcpSlowLink, AStudentThatStopsReadingStillFailsWithinTheTimeOut) {
    constexpr std::size_t kMessages = 12;
    ASSERT_NO_FATAL_FAILURE(QueueMessages(kMessages, kMessage));
    ASSERT_TRUE(ReadSlowly(kMessage * 3 / 2));
    const auto stopped = Clock::now();
    EXPECT_EQ(m_spSink->CountErrors(orlune::eSendTimedOut), 0u);
    // Two time-outs: the one of the message being timed when the reading
    // stopped, which may have started just before, and the one of the
    // message after it, which the buffers may have taken in whole.
    constexpr auto kBound = std::chrono::seconds(2 * kTimeoutSeconds) + 3s;
    ASSERT_TRUE(m_spSink->WaitFor([](const Sink& s) { return s.CountErrorsLocked(orlune::eSendTimedOut) == 1; }, 60s));
    const auto took = Clock::now() - stopped;
    EXPECT_LE(took, kBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_LT(m_spSink->Count(Kind::eSent), kMessages);
}

}  // namespace
