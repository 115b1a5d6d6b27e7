#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "OrluneAsioLayer.h"
#include "OrluneAsioUDPSocket.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestSocketSink.h"
#include "OrluneTestUdp.h"
#include "OrluneTestWait.h"

namespace {

using namespace std::chrono_literals;
using DatagramSink = COrluneTestSocketSink;
using Clock = std::chrono::steady_clock;

// The margin a marker keeps behind the latest moment a wrong tick could be
// due.
constexpr auto kMarkerMargin = 500ms;

std::shared_ptr<COrluneBaseSocket> MakeUdp(const std::shared_ptr<DatagramSink>& sink) {
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);
    if (socket) {
        socket->AdviseListener(sink);
    }
    return socket;
}

// True when no tick reached sink before a marker due a period (plus the
// margin) from now: by then any tick still on its way has come.
bool QuietUntilMarker(const DatagramSink& sink, std::chrono::milliseconds period) {
    const std::size_t before = sink.TimerCount();
    EXPECT_TRUE(OrluneWaitIoMarker(period + kMarkerMargin));
    return sink.TimerCount() == before;
}

// Holds the sink's ticks inside OnTimer, on the I/O thread, until Release
// (or until the gate goes, so that a failed test leaves no worker behind).
class CTickGate {
public:
    explicit CTickGate(DatagramSink& sink) : m_spState(std::make_shared<State>()) {
        sink.SetOnTimer([state = m_spState] {
            std::unique_lock<std::mutex> lock(state->m_lock);
            ++state->m_nEntered;
            state->m_changed.notify_all();
            state->m_changed.wait(lock, [&] { return state->m_bReleased; });
        });
    }
    ~CTickGate() { Release(); }
    CTickGate(const CTickGate&) = delete;
    CTickGate& operator=(const CTickGate&) = delete;

    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(m_spState->m_lock);
        return m_spState->m_changed.wait_for(lock, 10s, [&] { return m_spState->m_nEntered >= 1; });
    }

    void Release() {
        std::lock_guard<std::mutex> lock(m_spState->m_lock);
        m_spState->m_bReleased = true;
        m_spState->m_changed.notify_all();
    }

private:
    struct State {
        std::mutex m_lock;
        std::condition_variable m_changed;
        std::size_t m_nEntered = 0;
        bool m_bReleased = false;
    };
    std::shared_ptr<State> m_spState;
};

class UdpTimer : public ::testing::Test {
protected:
    void SetUp() override {
        m_spSocket = MakeUdp(m_spSink);
        ASSERT_TRUE(m_spSocket);
    }
    void TearDown() override {
        m_spSocket->StartTimer(0);
        m_spSocket->Close();
    }

    void Open() { ASSERT_TRUE(m_spSocket->Listen(OrluneFreeUdpPort())); }

    bool WaitTicks(std::size_t n, std::chrono::milliseconds timeout = 5s) {
        return m_spSink->WaitFor([n](const DatagramSink& s) { return s.m_nTimers >= n; }, timeout);
    }

    // A fresh opened socket with a fresh sink in place of the fixture's.
    void Renew() {
        m_spSocket->StartTimer(0);
        m_spSocket->Close();
        ASSERT_TRUE(OrluneWaitUntil([&] { return m_spSocket->GetSocketState() == COrluneBaseSocket::eClosed; }));
        m_spSink = std::make_shared<DatagramSink>();
        m_spSocket = MakeUdp(m_spSink);
        ASSERT_TRUE(m_spSocket);
        Open();
    }

    std::shared_ptr<DatagramSink> m_spSink = std::make_shared<DatagramSink>();
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
};

TEST_F(UdpTimer, TicksAtItsPeriodUntilStopped) {
    Open();
    const auto start = Clock::now();
    ASSERT_TRUE(m_spSocket->StartTimer(1));
    EXPECT_EQ(m_spSocket->GetTimeout(), 1u) << "the period is the socket's time-out";
    ASSERT_TRUE(WaitTicks(3));
    ASSERT_TRUE(m_spSocket->StartTimer(0));
    auto previous = start;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto tick = m_spSink->m_vecTimerTimes[i];
        // Never early; late only by scheduling.
        EXPECT_GE(tick - previous, 990ms) << "tick " << i;
        EXPECT_LT(tick - previous, 2500ms) << "tick " << i;
        previous = tick;
    }
    EXPECT_TRUE(QuietUntilMarker(*m_spSink, 1s));
}

TEST_F(UdpTimer, RestartingKeepsOneChainOfTicks) {
    Open();
    const auto start = Clock::now();
    ASSERT_TRUE(m_spSocket->StartTimer(2));
    ASSERT_TRUE(m_spSocket->StartTimer(1));
    // The 1 s chain ticks before the 2 s one could.
    ASSERT_TRUE(OrluneWaitIoMarker(2s - kMarkerMargin));
    EXPECT_GE(m_spSink->TimerCount(), 1u) << "the restart set the new period";
    ASSERT_TRUE(WaitTicks(3));
    // One chain at 1 s keeps its ticks a period apart; a second chain would
    // put two of them side by side.
    auto previous = start;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto tick = m_spSink->m_vecTimerTimes[i];
        EXPECT_GE(tick - previous, 990ms) << "tick " << i;
        previous = tick;
    }
}

TEST_F(UdpTimer, NeverOpenedSocketTicksOnce) {
    ASSERT_TRUE(m_spSocket->StartTimer(1));
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_TRUE(QuietUntilMarker(*m_spSink, 1s));
    EXPECT_EQ(m_spSink->TimerCount(), 1u);
}

TEST_F(UdpTimer, CloseEndsTheTicks) {
    Open();
    ASSERT_TRUE(m_spSocket->StartTimer(1));
    ASSERT_TRUE(WaitTicks(1));
    ASSERT_TRUE(m_spSocket->Close());
    EXPECT_TRUE(QuietUntilMarker(*m_spSink, 1s));
    EXPECT_EQ(m_spSocket->GetTimeout(), 1u) << "the period survives the close";
}

// A change made while a tick is inside the sink. The socket holds no lock
// during the call (the sink may call the socket from OnTimer), so the change
// goes through at once; the tick must then not set the timer again on its
// own: a stop or close ends the ticks, even when the socket is opened again
// at once, and a new period gives one chain at that period.
TEST_F(UdpTimer, ChangesRacingATickDecideWhatFollows) {
    struct ChangeCase {
        const char* m_szName;
        std::function<void(COrluneBaseSocket&)> m_change;
        bool m_bTicksAgain;
    };
    const ChangeCase cases[] = {
        {"stop", [](COrluneBaseSocket& socket) { socket.StartTimer(0); }, false},
        {"close", [](COrluneBaseSocket& socket) { socket.Close(); }, false},
        {"close and open again",
         [](COrluneBaseSocket& socket) {
             socket.Close();
             ASSERT_TRUE(OrluneWaitUntil([&] { return socket.GetSocketState() == COrluneBaseSocket::eClosed; }));
             ASSERT_TRUE(socket.Listen(OrluneFreeUdpPort()));
         },
         false},
        {"new period", [](COrluneBaseSocket& socket) { socket.StartTimer(2); }, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        ASSERT_NO_FATAL_FAILURE(Renew());
        CTickGate gate(*m_spSink);
        ASSERT_TRUE(m_spSocket->StartTimer(1));
        ASSERT_TRUE(gate.WaitEntered());
        entry.m_change(*m_spSocket);
        const auto changed = Clock::now();
        gate.Release();
        ASSERT_TRUE(m_spSink->WaitFor([](const DatagramSink& s) { return s.m_nTimers == 1; }));
        if (entry.m_bTicksAgain) {
            ASSERT_TRUE(WaitTicks(3, 10s)) << "the ticks go on";
            EXPECT_GE(m_spSink->m_vecTimerTimes[1] - changed, 1990ms);
            EXPECT_GE(m_spSink->m_vecTimerTimes[2] - m_spSink->m_vecTimerTimes[1], 1990ms);
        } else {
            EXPECT_TRUE(QuietUntilMarker(*m_spSink, 1s));
            EXPECT_EQ(m_spSink->TimerCount(), 1u);
        }
        m_spSink->SetOnTimer(nullptr);
    }
}

// A tick whose wait already expired when the timer is stopped, closed or
// given a new period can no longer be cancelled: it is on its way to a
// worker. It must not reach the sink then. To hold such a tick back, the
// I/O workers are occupied but one, and that one first runs the tick of
// another socket whose sink waits for the change.
TEST_F(UdpTimer, ATickExpiringAsTheTimerChangesIsNotReported) {
    struct ChangeCase {
        const char* m_szName;
        std::function<void(COrluneBaseSocket&)> m_change;
        bool m_bTicksAgain;
    };
    const ChangeCase cases[] = {
        {"stop", [](COrluneBaseSocket& socket) { socket.StartTimer(0); }, false},
        {"close", [](COrluneBaseSocket& socket) { socket.Close(); }, false},
        {"new period", [](COrluneBaseSocket& socket) { socket.StartTimer(2); }, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        ASSERT_NO_FATAL_FAILURE(Renew());
        auto pacerSink = std::make_shared<DatagramSink>();
        auto pacer = MakeUdp(pacerSink);
        ASSERT_TRUE(pacer);
        CTickGate gate(*pacerSink);
        COrluneTestWorkerBlocker others(COrluneAsioLayer::kWorkerThreadCount - 1);
        Clock::time_point bothDue;
        {
            COrluneTestWorkerBlocker last(1);
            // The pacer's wait expires first, so its tick runs first.
            ASSERT_TRUE(pacer->StartTimer(1));
            ASSERT_TRUE(m_spSocket->StartTimer(1));
            bothDue = Clock::now() + 1s;
            // Both waits expire while no worker can look; the one let go
            // then finds both at once.
            std::this_thread::sleep_until(bothDue + 100ms);
        }
        ASSERT_TRUE(gate.WaitEntered());
        entry.m_change(*m_spSocket);
        const auto changed = Clock::now();
        gate.Release();
        if (entry.m_bTicksAgain) {
            ASSERT_TRUE(WaitTicks(1, 10s));
            EXPECT_GE(m_spSink->m_vecTimerTimes[0] - changed, 1990ms) << "a tick of the old period came";
        } else {
            EXPECT_TRUE(QuietUntilMarker(*m_spSink, 1s));
        }
        EXPECT_EQ(m_spSink->TimerCount(), entry.m_bTicksAgain ? 1u : 0u);
        EXPECT_EQ(pacerSink->TimerCount(), 1u);
        pacer->StartTimer(0);
    }
}

TEST_F(UdpTimer, ManyStartsAndStopsFromSeveralThreads) {
    Open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                m_spSocket->StartTimer(static_cast<std::uint16_t>((i + t) % 3));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(m_spSocket->StartTimer(0));
    EXPECT_TRUE(QuietUntilMarker(*m_spSink, 2s));
}

}  // namespace
