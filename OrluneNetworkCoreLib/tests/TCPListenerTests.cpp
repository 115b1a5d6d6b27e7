// Listening components: the TCP listener and the engine that holds it.

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneAcceptorEvents.h"
#include "OrluneAsioTCPListener.h"
#include "OrluneBaseListenerEngine.h"
#include "OrluneLogCapture.h"
#include "OrluneTestTcpConnection.h"
#include "OrluneTestWait.h"

namespace {

// What the listener's accepts met: this executable's own accept (below)
// stands in front of the C library's, counts the accepts that failed for
// lack of descriptors, and can make the next ones fail so.
class CAcceptRecord {
public:
    using Accept = int (*)(int, sockaddr*, socklen_t*);

    int Call(int fd, sockaddr* address, socklen_t* length) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_nToFail > 0) {
                --m_nToFail;
                ++m_nFailed;
                m_changed.notify_all();
                errno = m_nFailWith;
                return -1;
            }
        }
        const int result = RealAccept()(fd, address, length);
        if (result < 0 && (errno == EMFILE || errno == ENFILE)) {
            const int saved = errno;
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_nFailed;
            m_changed.notify_all();
            errno = saved;
        }
        return result;
    }

    void FailNext(unsigned count, int error) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nToFail = count;
        m_nFailWith = error;
    }

    // Waits until count accepts failed since the last reset.
    bool WaitFailed(unsigned count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_nFailed >= count; });
    }

    unsigned Failed() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nFailed;
    }

    void Reset() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nToFail = 0;
        m_nFailed = 0;
    }

private:
    static Accept RealAccept() {
        static const auto real = reinterpret_cast<Accept>(::dlsym(RTLD_NEXT, "accept"));
        return real;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned m_nToFail = 0;
    int m_nFailWith = 0;
    unsigned m_nFailed = 0;
};

CAcceptRecord& Accepts() {
    static CAcceptRecord record;
    return record;
}

}  // namespace

extern "C" int accept(int fd, sockaddr* __restrict address, socklen_t* __restrict length) {
    return Accepts().Call(fd, address, length);
}

namespace {

using namespace std::chrono_literals;
using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

// A listening component as the layers above build them: it listens through
// its engine base and is its own acceptor sink.
class CListeningComponent : public COrluneBaseListenerEngine,
                            public IOrluneAcceptorEvents,
                            public std::enable_shared_from_this<CListeningComponent> {
public:
    struct Accepted {
        std::shared_ptr<COrluneBaseSocket> m_spSocket;  // empty when kept weakly only
        std::weak_ptr<COrluneBaseSocket> m_wpSocket;
        std::shared_ptr<Sink> m_spSink;
        std::uint32_t m_nTimeout = 0;
        COrluneBaseSocket::SocketState m_eStateAtAccept = COrluneBaseSocket::eOpen;
    };

    explicit CListeningComponent(bool keepSockets = true, bool refuse = false)
        : m_bKeepSockets(keepSockets), m_bRefuse(refuse) {}

    bool Start(std::uint16_t port, std::uint32_t timeout = 0) {
        return StartListening(shared_from_this(), port, timeout);
    }

    void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) override {
        Accepted accepted;
        accepted.m_wpSocket = socket;
        if (m_bKeepSockets) {
            accepted.m_spSocket = socket;
        }
        accepted.m_spSink = std::make_shared<Sink>();
        accepted.m_nTimeout = socket->GetTimeout();
        accepted.m_eStateAtAccept = socket->GetSocketState();
        socket->AdviseListener(accepted.m_spSink);
        if (m_bRefuse) {
            socket->Close();
        }
        std::lock_guard<std::mutex> lock(m_lock);
        m_vecAccepted.push_back(std::move(accepted));
        m_changed.notify_all();
    }

    bool WaitAccepted(std::size_t count, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, timeout, [&] { return m_vecAccepted.size() >= count; });
    }

    std::vector<Accepted> AcceptedSockets() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_vecAccepted;
    }

private:
    bool m_bKeepSockets;
    bool m_bRefuse;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Accepted> m_vecAccepted;
};

// Stops every component it made when the test ends, so that none keeps
// itself alive through its listener.
class TcpListener : public ::testing::Test {
protected:
    void SetUp() override { Accepts().Reset(); }
    void TearDown() override {
        for (auto& component : m_vecComponents) {
            component->StopListening();
        }
    }

    std::shared_ptr<CListeningComponent> Make(bool keepSockets = true, bool refuse = false) {
        m_vecComponents.push_back(std::make_shared<CListeningComponent>(keepSockets, refuse));
        return m_vecComponents.back();
    }

    std::vector<std::shared_ptr<CListeningComponent>> m_vecComponents;
};

TEST_F(TcpListener, PortZeroIsRefusedButTheListenerIsHeldUntilStopped) {
    COrluneLogCapture log;
    auto component = Make();
    EXPECT_FALSE(component->Start(0));
    EXPECT_TRUE(component->IsListeningActive());
    EXPECT_FALSE(component->Start(OrluneFreeTcpPort())) << "a listener is held";
    EXPECT_FALSE(component->StopListening());
    EXPECT_FALSE(component->IsListeningActive());
    EXPECT_EQ(log.Count("ERROR", "COrluneBaseListener::Start - invalid listener port."), 1u);
    EXPECT_EQ(
        log.Count("WARNING", "COrluneBaseListenerEngine::StartListening - close listener before starting a new one."),
        1u);
    // The start said what failed; stopping what never opened is no fault.
    EXPECT_EQ(log.Count("INFO", "COrluneAsioTCPListener::Stop - the listener never opened its port; nothing to close."),
              1u);
    EXPECT_EQ(log.CountContaining("ERROR", "COrluneAsioTCPListener::Stop"), 0u);
}

TEST_F(TcpListener, APortAlreadyInUseFailsAndIsFreeAgainAfterStop) {
    const std::uint16_t port = OrluneFreeTcpPort();
    auto first = Make();
    auto second = Make();
    auto third = Make();
    ASSERT_TRUE(first->Start(port));
    EXPECT_FALSE(second->Start(port));
    EXPECT_TRUE(second->IsListeningActive());
    EXPECT_FALSE(second->StopListening()) << "no acceptor was made";
    EXPECT_TRUE(first->StopListening());
    EXPECT_TRUE(third->Start(port));
}

// A program the application starts while it listens (a help browser, say)
// holds none of its sockets: once the application stops listening the port
// is free for its next classroom, and the connection it closed has ended.
TEST_F(TcpListener, AProgramStartedMeanwhileHoldsNoneOfItsSockets) {
    const std::uint16_t port = OrluneFreeTcpPort();
    auto first = Make();
    ASSERT_TRUE(first->Start(port));
    COrluneTestTcpPeer client;
    ASSERT_TRUE(client.ConnectTo(port));
    ASSERT_TRUE(first->WaitAccepted(1));
    char program[] = "sleep";
    char seconds[] = "120";
    char* arguments[] = {program, seconds, nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawnp(&child, program, nullptr, nullptr, arguments, environ), 0);
    struct CEnd {
        pid_t pid;
        ~CEnd() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } end{child};
    EXPECT_TRUE(first->StopListening());
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(client.ReadToEnd(rest, 20s)) << "the accepted connection lives on in the program";
    // The spawn returns as soon as the program's exec has begun; the system
    // drops the descriptors marked close-on-exec a moment later. Until then
    // the program still holds the listening socket, whatever this process
    // does: the port is free once the program has started, not at once. A
    // descriptor left open in it keeps the port for the program's 120 s.
    std::shared_ptr<CListeningComponent> second;
    EXPECT_TRUE(OrluneWaitUntil(
        [&] {
            auto candidate = Make();
            if (!candidate->Start(port)) {
                return false;
            }
            second = candidate;
            return true;
        },
        10s))
        << "the program holds the port";
}

TEST_F(TcpListener, StopListeningWithoutAListenerSucceeds) {
    COrluneLogCapture log;
    auto component = Make();
    EXPECT_TRUE(component->StopListening());
    EXPECT_EQ(log.Count("INFO", "COrluneBaseListenerEngine::StopListening - listener is not started."), 1u);
}

// A client that writes the moment it is connected loses nothing: the
// accepted socket reads only after the acceptor sink attached its sink.
TEST_F(TcpListener, EveryAcceptedSocketHasItsSinkAndTimeOutBeforeItsFirstByte) {
    const std::uint16_t port = OrluneFreeTcpPort();
    auto component = Make();
    ASSERT_TRUE(component->Start(port, 7));
    constexpr std::size_t kClients = 6;
    std::vector<std::unique_ptr<COrluneTestTcpPeer>> clients;
    for (std::size_t i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<COrluneTestTcpPeer>());
        ASSERT_TRUE(clients.back()->ConnectTo(port));
        ASSERT_TRUE(clients.back()->Write(OrluneFramedMessage(30, static_cast<std::uint8_t>(i))));
    }
    ASSERT_TRUE(component->WaitAccepted(kClients));
    for (const auto& accepted : component->AcceptedSockets()) {
        EXPECT_EQ(accepted.m_nTimeout, 7u);
        EXPECT_EQ(accepted.m_eStateAtAccept, COrluneBaseSocket::eClosed) << "not reading yet";
        ASSERT_TRUE(accepted.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 1; }));
        EXPECT_EQ(accepted.m_spSink->Messages()[0].size(), 30u);
        EXPECT_EQ(accepted.m_spSocket->GetIPAddress(true), OrluneLoopbackIp());
        EXPECT_TRUE(accepted.m_spSocket->IsOpen());
    }
}

TEST_F(TcpListener, StopListeningClosesTheAcceptedSocketsAndAcceptsNoMore) {
    const std::uint16_t port = OrluneFreeTcpPort();
    auto component = Make();
    ASSERT_TRUE(component->Start(port));
    COrluneTestTcpPeer firstClient;
    COrluneTestTcpPeer secondClient;
    ASSERT_TRUE(firstClient.ConnectTo(port));
    ASSERT_TRUE(secondClient.ConnectTo(port));
    ASSERT_TRUE(component->WaitAccepted(2));

    EXPECT_TRUE(component->StopListening());
    EXPECT_FALSE(component->IsListeningActive());
    for (const auto& accepted : component->AcceptedSockets()) {
        EXPECT_TRUE(OrluneWaitSocketState(accepted.m_spSocket, COrluneBaseSocket::eClosed));
        EXPECT_EQ(accepted.m_spSink->Count(Kind::eError), 0u);
    }
    std::vector<std::uint8_t> rest;
    EXPECT_TRUE(firstClient.ReadToEnd(rest));
    EXPECT_TRUE(secondClient.ReadToEnd(rest));
    COrluneTestTcpPeer late;
    EXPECT_FALSE(late.ConnectTo(port));
    // The listener's handlers hold the component until they are done; once
    // only this test and the fixture hold it, no accept can still come.
    ASSERT_TRUE(OrluneWaitUntil([&] { return component.use_count() == 2; })) << component.use_count();
    EXPECT_EQ(component->AcceptedSockets().size(), 2u);
}

// While it listens, the listener keeps its component alive; StopListening
// lets it go.
TEST_F(TcpListener, TheComponentLivesWhileListeningAndIsReleasedByStopListening) {
    auto component = std::make_shared<CListeningComponent>();
    std::weak_ptr<CListeningComponent> watch = component;
    const std::uint16_t port = OrluneFreeTcpPort();
    ASSERT_TRUE(component->Start(port));
    CListeningComponent* raw = component.get();
    component.reset();
    ASSERT_FALSE(watch.expired()) << "held by its own listener";
    // Still held once a connection came and the listener waits for the next.
    COrluneTestTcpPeer client;
    ASSERT_TRUE(client.ConnectTo(port));
    {
        auto alive = watch.lock();
        ASSERT_TRUE(alive) << "held by its own listener";
        ASSERT_TRUE(alive->WaitAccepted(1));
    }
    ASSERT_FALSE(watch.expired()) << "held by its own listener after an accept";
    EXPECT_TRUE(raw->StopListening());
    EXPECT_TRUE(OrluneWaitUntil([&] { return watch.expired(); }));
}

TEST_F(TcpListener, ASecondStartLeavesTheFirstListenerRunning) {
    const std::uint16_t port = OrluneFreeTcpPort();
    auto component = Make();
    ASSERT_TRUE(component->Start(port));
    EXPECT_FALSE(component->Start(OrluneFreeTcpPort()));
    COrluneTestTcpPeer client;
    ASSERT_TRUE(client.ConnectTo(port));
    EXPECT_TRUE(component->WaitAccepted(1));
}

// A component may turn a connection away from inside OnAccept: the
// connection is closed and never read, and the listener goes on accepting.
TEST_F(TcpListener, AConnectionClosedByTheAcceptorSinkIsClosedAndNeverRead) {
    COrluneLogCapture log;
    const std::uint16_t port = OrluneFreeTcpPort();
    auto component = Make(true, true);
    ASSERT_TRUE(component->Start(port));
    for (int i = 0; i < 2; ++i) {
        COrluneTestTcpPeer client;
        ASSERT_TRUE(client.ConnectTo(port));
        ASSERT_TRUE(client.Write(OrluneFramedMessage(20)));
        std::vector<std::uint8_t> rest;
        EXPECT_TRUE(client.ReadToEnd(rest)) << "client " << i;
    }
    ASSERT_TRUE(component->WaitAccepted(2));
    for (const auto& accepted : component->AcceptedSockets()) {
        EXPECT_TRUE(OrluneWaitSocketState(accepted.m_spSocket, COrluneBaseSocket::eClosed));
        EXPECT_EQ(accepted.m_spSink->Count(Kind::eCompletion), 0u);
        EXPECT_EQ(accepted.m_spSink->Count(Kind::eError), 0u);
    }
    EXPECT_TRUE(component->StopListening());
    EXPECT_EQ(log.CountContaining("ERROR", "COrluneAsioTCPListener::OnAccept"), 0u);
}

// A long-running listener does not keep every connection it ever accepted:
// a socket its owner closed is dropped at the next accept, an open one kept.
TEST_F(TcpListener, SocketsClosedByTheirOwnersAreDroppedFromTheListener) {
    const std::uint16_t port = OrluneFreeTcpPort();
    auto component = Make(false);
    ASSERT_TRUE(component->Start(port));
    COrluneTestTcpPeer firstClient;
    ASSERT_TRUE(firstClient.ConnectTo(port));
    ASSERT_TRUE(component->WaitAccepted(1));
    const auto first = component->AcceptedSockets()[0];
    {
        auto socket = first.m_wpSocket.lock();
        ASSERT_TRUE(socket);
        ASSERT_TRUE(socket->Close());
        ASSERT_TRUE(OrluneWaitSocketState(socket, COrluneBaseSocket::eClosed));
    }
    COrluneTestTcpPeer secondClient;
    ASSERT_TRUE(secondClient.ConnectTo(port));
    ASSERT_TRUE(component->WaitAccepted(2));
    EXPECT_TRUE(OrluneWaitUntil([&] { return first.m_wpSocket.expired(); })) << first.m_wpSocket.use_count();
    EXPECT_FALSE(component->AcceptedSockets()[1].m_wpSocket.expired()) << "the open socket is kept";
}

// Running out of descriptors is a passing condition: the listener tries
// again a little later instead of giving up accepting for good.
TEST_F(TcpListener, AcceptingResumesOnceDescriptorsAreAvailableAgain) {
    // No log capture here: its file would have to be opened while no
    // descriptor is left.
    const std::uint16_t port = OrluneFreeTcpPort();
    auto component = Make();
    ASSERT_TRUE(component->Start(port));

    rlimit normal{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &normal), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    // The client's descriptor is made first; then no new one can be.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket raw(io);
    raw.open(boost::asio::ip::tcp::v4());
    rlimit exhausted = normal;
    exhausted.rlim_cur = static_cast<rlim_t>(lowestFree + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    boost::system::error_code error;
    raw.connect({boost::asio::ip::address_v4::loopback(), port}, error);
    const bool connected = !error;
    // Two failed accepts: the listener tried again after the first.
    const bool retried = connected && Accepts().WaitFailed(2);
    const std::size_t acceptedWhileExhausted = component->AcceptedSockets().size();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &normal), 0);

    ASSERT_TRUE(connected) << error.message();
    EXPECT_TRUE(retried);
    EXPECT_EQ(acceptedWhileExhausted, 0u);
    EXPECT_TRUE(component->WaitAccepted(1, 5s));
    EXPECT_TRUE(component->StopListening());
}

// The same, with the shortage made up: the next accepts fail as if the
// descriptors had run out, while the process keeps every descriptor
// (UndefinedBehaviorSanitizer needs some). The connection waits in the
// backlog meanwhile and is accepted by the retry after the last failure.
TEST_F(TcpListener, AcceptingResumesAfterAcceptsFailedForLackOfDescriptors) {
    COrluneLogCapture log;
    const std::uint16_t port = OrluneFreeTcpPort();
    auto component = Make();
    ASSERT_TRUE(component->Start(port));
    Accepts().FailNext(3, EMFILE);
    COrluneTestTcpPeer client;
    ASSERT_TRUE(client.ConnectTo(port));
    ASSERT_TRUE(Accepts().WaitFailed(3));
    EXPECT_TRUE(component->AcceptedSockets().empty());
    ASSERT_TRUE(component->WaitAccepted(1, 10s));
    EXPECT_EQ(Accepts().Failed(), 3u);

    // The accepted connection is read as any other.
    ASSERT_TRUE(client.Write(OrluneFramedMessage(20)));
    const auto accepted = component->AcceptedSockets()[0];
    EXPECT_TRUE(accepted.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 1; }));
    EXPECT_TRUE(component->StopListening());
    EXPECT_EQ(log.Count("INFO", "COrluneAsioTCPListener::OnAccept - accepting again after a short delay."), 3u);
}

}  // namespace
