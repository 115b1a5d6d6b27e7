// A peer that vanishes without a word (its cable pulled) against one that
// is alive but silent: with the peer watched, the first ends the connection
// within a bound, the second never does.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneAsioTCPSocket.h"
#include "OrluneLogCapture.h"
#include "OrluneNetnsLab.h"
#include "OrluneTestStorage.h"
#include "OrluneTestTcpConnection.h"

namespace {

using namespace std::chrono_literals;
using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

constexpr unsigned kOurHost = 0;
constexpr unsigned kPeerHost = 1;
constexpr std::uint16_t kPeerPort = 47000;
// The watch period the cases use: the connection gives up after twice it.
constexpr std::uint32_t kWatchSeconds = 1;

// Writes all of bytes to a plain descriptor; false on a failure.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Our socket on one computer of a two-computer lab, connected to a plain
// socket on the other, whose cable the test may pull.
class TcpPeerWatch : public ::testing::Test {
protected:
    void SetUp() override {
        ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
        m_upLab = std::make_unique<COrluneNetnsLab>(2);
        if (!m_upLab->IsReady()) {
            GTEST_SKIP() << m_upLab->GetReason();
        }
        m_nListener = m_upLab->RunIn(kPeerHost, [] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(kPeerPort);
            address.sin_addr.s_addr = COrluneNetnsLab::GetAddress(kPeerHost);
            if (fd >= 0 &&
                (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0)) {
                ::close(fd);
                return -1;
            }
            return fd;
        });
        ASSERT_GE(m_nListener, 0);
        m_spSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
        ASSERT_TRUE(m_spSocket);
        m_spSocket->AdviseListener(m_spSink);
        // The descriptor is opened by Connect, in the namespace of the
        // thread that calls it.
        ASSERT_TRUE(m_upLab->RunIn(
            kOurHost, [&] { return m_spSocket->Connect(COrluneNetnsLab::GetAddress(kPeerHost), kPeerPort); }));
        pollfd ready{m_nListener, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, 5000), 1);
        m_nPeer = ::accept4(m_nListener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(m_nPeer, 0);
        ASSERT_TRUE(m_spSink->WaitFor([](const Sink& sink) { return sink.CountLocked(Kind::eConnect) == 1; }));
    }

    void TearDown() override {
        if (m_spSocket) {
            m_spSocket->Close();
            EXPECT_TRUE(OrluneWaitSocketState(m_spSocket, COrluneBaseSocket::eClosed));
        }
        for (const int fd : {m_nPeer, m_nListener}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    void CutAndExpectTheEnd(bool sending);

    bool WaitForError(std::chrono::milliseconds watchdog) {
        return m_spSink->WaitFor([](const Sink& sink) { return sink.CountLocked(Kind::eError) > 0; }, watchdog);
    }

    std::unique_ptr<COrluneNetnsLab> m_upLab;
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
    std::shared_ptr<Sink> m_spSink = std::make_shared<Sink>();
    int m_nListener = -1;
    int m_nPeer = -1;
};

// Pulls the peer's cable and waits for the connection to give up: a time-out
// on the read that is always waiting. Without the watch the system would keep
// trying for a quarter of an hour; the watchdog gives the two seconds plenty
// of room.
void TcpPeerWatch::CutAndExpectTheEnd(bool sending) {
    ASSERT_TRUE(m_spSocket->WatchPeer(kWatchSeconds));
    ASSERT_TRUE(m_upLab->SetCable(kPeerHost, false));
    if (sending) {
        ASSERT_TRUE(m_spSocket->Send(OrluneTestStorage(OrluneFramedMessage(64))));
    }
    ASSERT_TRUE(WaitForError(20s));
    const auto errors = m_spSink->Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors.front().m_eCategory == orlune::eReceiveCompletion ||
                errors.front().m_eCategory == orlune::eReceive)
        << orlune::to_string(errors.front().m_eCategory);
    EXPECT_EQ(errors.front().m_eCode, orlune::eTimedOut) << orlune::to_string(errors.front().m_eCode);
}

// Something of ours waits for the peer's acknowledgement.
TEST_F(TcpPeerWatch, APeerWhoseCableIsPulledWhileWeSendEndsTheConnection) {
    CutAndExpectTheEnd(true);
}

// Nothing is in flight; only the probes go unanswered.
TEST_F(TcpPeerWatch, APeerWhoseCableIsPulledWhileAllIsQuietEndsTheConnection) {
    CutAndExpectTheEnd(false);
}

// A peer whose program neither reads nor writes for several watch periods,
// while something of ours waits unread at its end, is still there: its
// system answers for it.
TEST_F(TcpPeerWatch, ALivePeerThatStaysSilentAndReadsNothingIsKept) {
    ASSERT_TRUE(m_spSocket->WatchPeer(kWatchSeconds));
    ASSERT_TRUE(m_spSocket->Send(OrluneTestStorage(OrluneFramedMessage(64))));
    // Three times the bound after which a vanished peer is given up.
    EXPECT_FALSE(WaitForError(std::chrono::seconds(6 * kWatchSeconds)));
    ASSERT_TRUE(WriteAll(m_nPeer, OrluneFramedMessage(32)));
    ASSERT_TRUE(m_spSink->WaitFor([](const Sink& sink) { return sink.m_vecMessages.size() == 1; }));
    EXPECT_EQ(m_spSink->Messages().front().size(), 32u);
    EXPECT_TRUE(m_spSink->Errors().empty());
    EXPECT_TRUE(m_spSocket->IsOpen());
}

TEST_F(TcpPeerWatch, WatchingNeedsAnOpenDescriptorAndZeroChangesNothing) {
    EXPECT_TRUE(m_spSocket->WatchPeer(0));
    EXPECT_TRUE(m_spSocket->WatchPeer(3600 + 1));
    COrluneLogCapture log;
    const auto unopened = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    EXPECT_FALSE(unopened->WatchPeer(kWatchSeconds));
    EXPECT_TRUE(OrluneWaitLogged(log, "WARNING", "COrluneAsioTCPSocket::WatchPeer - socket is closed."));
    // Sockets that are not TCP connections cannot watch a peer.
    const auto datagrams = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);
    EXPECT_FALSE(datagrams->WatchPeer(kWatchSeconds));
}

}  // namespace
