// MCS links on real TCP sockets over loopback: one end accepted by a TCP
// listener, the other connecting to it (or a plain peer that writes raw
// bytes), each socket with a link as its sink.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneAcceptorEvents.h"
#include "OrluneBaseListenerEngine.h"
#include "OrluneBaseSocket.h"
#include "OrluneEventNetworkError.h"
#include "OrluneLogCapture.h"
#include "OrluneMCSConnection.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageLockKeyboardStop.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestFrames.h"
#include "OrluneTestMCSEvents.h"
#include "OrluneTestStorage.h"
#include "OrluneTestTcpConnection.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestUdp.h"

namespace {

using namespace std::chrono_literals;
using orlune::test::Append;
using orlune::test::FrameOf;
using orlune::test::RawFrame;

constexpr std::uint32_t kMagic = 0x4D4C524F;
constexpr std::uint16_t kObservedUser = 1002;

// Accepts connections the way the top provider does: every accepted socket
// gets a link, with this component's sink, before it reads a byte.
class CLinkAcceptor : public COrluneBaseListenerEngine,
                      public IOrluneAcceptorEvents,
                      public std::enable_shared_from_this<CLinkAcceptor> {
public:
    struct Accepted {
        std::shared_ptr<COrluneMCSConnection> m_spLink;
        std::shared_ptr<COrluneBaseSocket> m_spSocket;
    };

    explicit CLinkAcceptor(std::shared_ptr<IOrluneMCSConnectionEvents> events) : m_spEvents(std::move(events)) {}

    // On a port of loopback reserved for this test.
    bool Start() {
        m_nPort = OrluneFreeTcpPort();
        return StartListening(shared_from_this(), m_nPort, 0);
    }

    void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) override {
        auto link = std::make_shared<COrluneMCSConnection>(m_spEvents, socket, true);
        socket->AdviseListener(link);
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecAccepted.push_back({link, socket});
        m_changed.notify_all();
    }

    // The first accepted connection, once it has arrived.
    bool WaitAccepted(Accepted& accepted, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_changed.wait_for(lock, timeout, [&] { return !m_vecAccepted.empty(); })) {
            return false;
        }
        accepted = m_vecAccepted.front();
        return true;
    }

    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecAccepted.clear();
    }

    std::uint16_t Port() const { return m_nPort; }

private:
    std::shared_ptr<IOrluneMCSConnectionEvents> m_spEvents;
    std::uint16_t m_nPort = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Accepted> m_vecAccepted;
};

bool WaitExpired(const std::weak_ptr<COrluneBaseSocket>& socket, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!socket.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    return socket.expired();
}

// Every byte in its own write on the socket, so the receiving end sees the
// frames in as many pieces as the network cares to make.
bool SendByteByByte(const std::shared_ptr<COrluneBaseSocket>& socket, const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) {
        if (!socket->SendSync(OrluneTestStorage({byte}))) {
            return false;
        }
    }
    return true;
}

bool WriteByteByByte(COrluneTestTcpPeer& peer, const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) {
        if (!peer.Write({byte})) {
            return false;
        }
    }
    return true;
}

std::vector<std::uint8_t> ChannelSendFrame(std::uint16_t channel, std::size_t payload, std::uint8_t seed) {
    COrluneMessageChannelSend message;
    message.m_nChannelId = channel;
    std::vector<std::uint8_t> bytes(payload);
    for (std::size_t i = 0; i < payload; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    }
    message.m_Data.WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return FrameOf(message);
}

std::vector<std::uint8_t> UserIdRequestFrame(std::uint8_t seed) {
    COrluneMessageUserIdRequest message;
    message.m_requestingNode = 0x0000123400005678LL + seed;
    message.m_domain = 0x5250454D;
    message.m_userHandle = 77u + seed;
    message.m_userId = static_cast<std::uint16_t>(1002 + seed);
    return FrameOf(message);
}

// Messages of every shape, each different per seed: a header-only one, small
// and larger ones, and one whose body ends in a 2000-byte payload.
std::vector<std::vector<std::uint8_t>> MessageFrames(std::uint8_t seed) {
    COrluneMessageDomainDisconnect disconnect;
    disconnect.m_nCallingNode = 0x0000000100000002LL * seed;
    disconnect.m_nCallingDomain = 0x5250454D;
    disconnect.m_nReason = static_cast<std::int32_t>(0xC065006C);
    return {
        UserIdRequestFrame(seed),
        FrameOf(COrluneMessageLockKeyboardStop()),
        ChannelSendFrame(1001, 267, seed),
        FrameOf(COrluneMessageLockKeyboardStop()),
        ChannelSendFrame(0x8000, 2000, seed),
        FrameOf(disconnect),
    };
}

// The wire form of each received message; a message that re-serialises to
// the sent bytes arrived whole.
std::vector<std::vector<std::uint8_t>> ReceivedFrames(const COrluneTestMCSEvents& events) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& received : events.ReceivedSnapshot()) {
        frames.push_back(received.m_spMessage ? FrameOf(*received.m_spMessage) : std::vector<std::uint8_t>{});
    }
    return frames;
}

// A listener whose accepted sockets get links with m_spServerEvents, and
// the ends that connect to it. TearDown closes everything and waits until
// no socket is referenced any more, so that no I/O outlives the test.
class MCSLoopback : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_spAcceptor->Start()); }

    void TearDown() override { EXPECT_TRUE(Quiesce()); }

    // A TCP socket of ours with a link, connected to the listener.
    void ConnectLink() {
        m_spClientSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
        ASSERT_TRUE(m_spClientSocket);
        m_vecWatchedSockets.push_back(m_spClientSocket);
        m_spClientLink = std::make_shared<COrluneMCSConnection>(m_spClientEvents, m_spClientSocket, false);
        m_spClientSocket->AdviseListener(m_spClientLink);
        ASSERT_TRUE(m_spClientSocket->Connect(OrluneLoopbackIp(), m_spAcceptor->Port()));
        ASSERT_TRUE(m_spClientEvents->WaitFor([](const auto& events) { return events.m_vecConnected.size() == 1; }));
        ASSERT_NO_FATAL_FAILURE(TakeAccepted());
    }

    // A plain socket connected to the listener, for raw bytes.
    void ConnectRawPeer() {
        m_upRawPeer = std::make_unique<COrluneTestTcpPeer>();
        ASSERT_TRUE(m_upRawPeer->ConnectTo(m_spAcceptor->Port()));
        ASSERT_NO_FATAL_FAILURE(TakeAccepted());
    }

    void TakeAccepted() {
        CLinkAcceptor::Accepted accepted;
        ASSERT_TRUE(m_spAcceptor->WaitAccepted(accepted));
        m_spServerLink = accepted.m_spLink;
        m_spServerSocket = accepted.m_spSocket;
        m_vecWatchedSockets.push_back(m_spServerSocket);
    }

    // Closes both links, stops listening and drops every reference, then
    // waits until the sockets are gone: nothing is reported after that.
    bool Quiesce() {
        for (auto* link : {&m_spClientLink, &m_spServerLink}) {
            if (*link) {
                (*link)->Close();
            }
        }
        m_spAcceptor->StopListening();
        m_spAcceptor->Release();
        m_spClientLink.reset();
        m_spServerLink.reset();
        m_spClientSocket.reset();
        m_spServerSocket.reset();
        bool gone = true;
        for (const auto& socket : m_vecWatchedSockets) {
            gone = WaitExpired(socket) && gone;
        }
        return gone;
    }

    // For each case of a table: the first takes the fixture's listener and
    // sinks, every later one a new listener and new sinks.
    void StartCase() {
        if (!m_bCaseStarted) {
            m_bCaseStarted = true;
            return;
        }
        ASSERT_TRUE(Quiesce());
        m_spServerEvents = std::make_shared<COrluneTestMCSEvents>();
        m_spClientEvents = std::make_shared<COrluneTestMCSEvents>();
        m_spAcceptor = std::make_shared<CLinkAcceptor>(m_spServerEvents);
        m_upRawPeer.reset();
        m_vecWatchedSockets.clear();
        ASSERT_TRUE(m_spAcceptor->Start());
    }

    std::shared_ptr<COrluneTestMCSEvents> m_spServerEvents = std::make_shared<COrluneTestMCSEvents>();
    std::shared_ptr<COrluneTestMCSEvents> m_spClientEvents = std::make_shared<COrluneTestMCSEvents>();
    std::shared_ptr<CLinkAcceptor> m_spAcceptor = std::make_shared<CLinkAcceptor>(m_spServerEvents);
    std::shared_ptr<COrluneBaseSocket> m_spClientSocket;
    std::shared_ptr<COrluneMCSConnection> m_spClientLink;
    std::shared_ptr<COrluneBaseSocket> m_spServerSocket;
    std::shared_ptr<COrluneMCSConnection> m_spServerLink;
    std::unique_ptr<COrluneTestTcpPeer> m_upRawPeer;
    std::vector<std::weak_ptr<COrluneBaseSocket>> m_vecWatchedSockets;
    bool m_bCaseStarted = false;
};

// Both ends send at the same time: first every message one byte per write,
// then several messages in one write. Each end gets the other's messages
// exactly once, whole and in order.
TEST_F(MCSLoopback, MessagesWrittenByteByByteOrTogetherArriveOnceWholeAndInOrder) {
    ASSERT_NO_FATAL_FAILURE(ConnectLink());
    struct Direction {
        const char* m_szName;
        std::shared_ptr<COrluneBaseSocket> m_spSender;
        std::shared_ptr<COrluneTestMCSEvents> m_spReceiver;
        std::shared_ptr<COrluneMCSConnection> m_spReceivingLink;
        std::vector<std::vector<std::uint8_t>> m_vecSingly;
        std::vector<std::vector<std::uint8_t>> m_vecTogether;
        bool m_bSent = false;
    };
    Direction directions[] = {
        {"dialing end to accepted end",
         m_spClientSocket,
         m_spServerEvents,
         m_spServerLink,
         MessageFrames(1),
         {ChannelSendFrame(1002, 40, 3), FrameOf(COrluneMessageLockKeyboardStop()), UserIdRequestFrame(4)}},
        {"accepted end to dialing end",
         m_spServerSocket,
         m_spClientEvents,
         m_spClientLink,
         MessageFrames(2),
         {UserIdRequestFrame(5), ChannelSendFrame(1003, 0, 6), ChannelSendFrame(1001, 700, 7)}},
    };

    std::vector<std::thread> senders;
    for (auto& direction : directions) {
        senders.emplace_back([&direction] {
            bool sent = true;
            for (const auto& frame : direction.m_vecSingly) {
                sent = sent && SendByteByByte(direction.m_spSender, frame);
            }
            std::vector<std::uint8_t> together;
            for (const auto& frame : direction.m_vecTogether) {
                Append(together, frame);
            }
            direction.m_bSent = sent && direction.m_spSender->SendSync(OrluneTestStorage(together));
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }

    for (const auto& direction : directions) {
        SCOPED_TRACE(direction.m_szName);
        ASSERT_TRUE(direction.m_bSent);
        auto expected = direction.m_vecSingly;
        expected.insert(expected.end(), direction.m_vecTogether.begin(), direction.m_vecTogether.end());
        // The receive chain is sequential, so once the last message is in,
        // every earlier delivery (and any repetition of one) has happened.
        ASSERT_TRUE(direction.m_spReceiver->WaitFor(
            [&](const COrluneTestMCSEvents& events) { return events.m_vecReceived.size() >= expected.size(); }));
        const auto received = ReceivedFrames(*direction.m_spReceiver);
        ASSERT_EQ(received.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(received[i], expected[i]) << "message " << i;
        }
        for (const auto& entry : direction.m_spReceiver->ReceivedSnapshot()) {
            EXPECT_EQ(entry.m_spConnection, direction.m_spReceivingLink);
        }
        EXPECT_EQ(direction.m_spReceiver->ErrorCount(), 0u);
    }
    EXPECT_TRUE(m_spClientLink->IsOpen());
    EXPECT_TRUE(m_spServerLink->IsOpen());
}

// The socket reports the end of a connection twice (for the read's chunk,
// then for the read) unless its owner closes it on the first report, as the
// provider does. With such a sink one network-error event arrives, from
// this link and naming its user.
TEST_F(MCSLoopback, APeerCloseBecomesOneErrorEventNamingTheLinksUser) {
    enum class Closer { eAcceptedLink, eDialingLink, eRawPeerReset };
    struct PeerCloseCase {
        const char* m_szName;
        Closer m_eCloser;
        orlune::ErrorCode m_eCode;
    };
    const PeerCloseCase cases[] = {
        {"the accepted end closes", Closer::eAcceptedLink, orlune::eEOF},
        {"the dialing end closes", Closer::eDialingLink, orlune::eEOF},
        {"a plain peer resets", Closer::eRawPeerReset, orlune::eConnectionReset},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        ASSERT_NO_FATAL_FAILURE(StartCase());
        if (entry.m_eCloser == Closer::eRawPeerReset) {
            ASSERT_NO_FATAL_FAILURE(ConnectRawPeer());
        } else {
            ASSERT_NO_FATAL_FAILURE(ConnectLink());
        }
        const bool observeDialing = entry.m_eCloser == Closer::eAcceptedLink;
        const auto observer = observeDialing ? m_spClientLink : m_spServerLink;
        const auto events = observeDialing ? m_spClientEvents : m_spServerEvents;
        observer->m_nUserId = kObservedUser;
        events->SetOnError([link = std::weak_ptr<COrluneMCSConnection>(observer)](const auto&) {
            if (auto alive = link.lock()) {
                alive->Close();
            }
        });

        switch (entry.m_eCloser) {
            case Closer::eAcceptedLink:
                m_spServerLink->Close();
                break;
            case Closer::eDialingLink:
                m_spClientLink->Close();
                break;
            case Closer::eRawPeerReset:
                m_upRawPeer->Reset();
                break;
        }
        ASSERT_TRUE(events->WaitFor([](const COrluneTestMCSEvents& e) { return !e.m_vecErrors.empty(); }));
        // Closed by its sink alone; the test closes nothing on that side
        // before the socket has let go of it.
        EXPECT_FALSE(observer->IsOpen());
        EXPECT_TRUE(
            OrluneWaitSocketState(observeDialing ? m_spClientSocket : m_spServerSocket, COrluneBaseSocket::eClosed));
        ASSERT_TRUE(Quiesce());

        const auto errors = events->ErrorsSnapshot();
        ASSERT_EQ(errors.size(), 1u);
        ASSERT_TRUE(errors[0]);
        EXPECT_EQ(errors[0]->GetMsgType(), orlune::eEventNetworkError);
        EXPECT_EQ(errors[0]->m_eErrorSource, orlune::eMCSConnection);
        EXPECT_EQ(static_cast<int>(errors[0]->m_eErrorSource), 6);
        EXPECT_EQ(errors[0]->m_eErrorCategory, orlune::eReceiveCompletion);
        EXPECT_EQ(errors[0]->m_nErrorCode, entry.m_eCode) << orlune::to_string(errors[0]->m_nErrorCode);
        EXPECT_EQ(errors[0]->m_nGeneratorUserId, kObservedUser);
        EXPECT_EQ(events->ReceivedCount(), 0u);
        EXPECT_EQ(m_spServerEvents->ErrorCount() + m_spClientEvents->ErrorCount(), 1u)
            << "the end that closed reports nothing";
    }
}

// A header that cannot start a frame, from a peer writing raw bytes one at
// a time: the message before it arrives, then the link reports one receive
// error and closes itself; nothing after the header is delivered.
TEST_F(MCSLoopback, AHostileHeaderClosesTheLinkWithOneReceiveError) {
    const struct {
        const char* m_szName;
        std::vector<std::uint8_t> m_vecHeader;
    } cases[] = {
        {"wrong magic", RawFrame(0x4D4C5258, 40, orlune::eLockKeyboardStop, 0)},
        {"size 0", RawFrame(kMagic, 0, orlune::eLockKeyboardStop, 0)},
        {"size 5", RawFrame(kMagic, 5, orlune::eLockKeyboardStop, 0)},
        {"size 3,000,000", RawFrame(kMagic, 3000000, orlune::eChannelSend, 0)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        ASSERT_NO_FATAL_FAILURE(StartCase());
        ASSERT_NO_FATAL_FAILURE(ConnectRawPeer());
        m_spServerLink->m_nUserId = kObservedUser;
        const auto before = UserIdRequestFrame(9);
        std::vector<std::uint8_t> behind = ChannelSendFrame(1001, 100, 1);
        Append(behind, FrameOf(COrluneMessageLockKeyboardStop()));

        COrluneLogCapture log;
        ASSERT_TRUE(WriteByteByByte(*m_upRawPeer, before));
        ASSERT_TRUE(WriteByteByByte(*m_upRawPeer, entry.m_vecHeader));
        // The link may already be gone and the write refused.
        m_upRawPeer->Write(behind, 2s);
        ASSERT_TRUE(m_spServerEvents->WaitFor([](const COrluneTestMCSEvents& e) { return !e.m_vecErrors.empty(); }));
        EXPECT_TRUE(m_upRawPeer->WaitReadable(5s)) << "the peer sees the link close";
        EXPECT_FALSE(m_spServerLink->IsOpen());
        EXPECT_EQ(m_spServerLink->m_nUserId, 0) << "closed by the link itself";
        ASSERT_TRUE(Quiesce());

        const auto received = ReceivedFrames(*m_spServerEvents);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0], before);
        const auto errors = m_spServerEvents->ErrorsSnapshot();
        ASSERT_EQ(errors.size(), 1u);
        ASSERT_TRUE(errors[0]);
        EXPECT_EQ(errors[0]->m_eErrorSource, orlune::eMCSConnection);
        EXPECT_EQ(errors[0]->m_eErrorCategory, orlune::eReceive);
        EXPECT_EQ(errors[0]->m_nErrorCode, orlune::eMessageSize);
        EXPECT_EQ(errors[0]->m_nGeneratorUserId, kObservedUser);
        EXPECT_EQ(
            log.Count("ERROR", "COrluneMCSConnection::OnDataReceived - invalid frame header, closing the connection."),
            1u);
    }
}

}  // namespace
