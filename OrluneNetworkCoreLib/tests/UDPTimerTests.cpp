#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "OrluneAsioUDPSocket.h"
#include "OrluneSocketFactory.h"
#include "OrluneTestSocketSink.h"
#include "OrluneTestUdp.h"

namespace {

using namespace std::chrono_literals;
using Sink = COrluneTestSocketSink;

class UdpTimer : public ::testing::Test {
protected:
    void SetUp() override {
        m_spSocket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eUDPConnection);
        ASSERT_TRUE(m_spSocket);
        m_spSocket->AdviseListener(m_spSink);
    }
    void TearDown() override {
        m_spSocket->StartTimer(0);
        m_spSocket->Close();
    }

    void Open() { ASSERT_TRUE(m_spSocket->Listen(OrluneFreeUdpPort())); }

    bool WaitTicks(std::size_t n, std::chrono::milliseconds timeout = 5s) {
        return m_spSink->WaitFor([n](const Sink& s) { return s.m_nTimers >= n; }, timeout);
    }

    // No tick arrives within the next span.
    bool Quiet(std::chrono::milliseconds span) {
        const std::size_t before = m_spSink->TimerCount();
        std::this_thread::sleep_for(span);
        return m_spSink->TimerCount() == before;
    }

    std::shared_ptr<Sink> m_spSink = std::make_shared<Sink>();
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
};

TEST_F(UdpTimer, TicksAtItsPeriodUntilStopped) {
    Open();
    const auto start = std::chrono::steady_clock::now();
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
    EXPECT_TRUE(Quiet(1500ms));
}

TEST_F(UdpTimer, RestartingKeepsOneChainOfTicks) {
    Open();
    ASSERT_TRUE(m_spSocket->StartTimer(2));
    ASSERT_TRUE(m_spSocket->StartTimer(1));
    std::this_thread::sleep_for(2500ms);
    // One chain at 1 s gives two ticks here; two chains would give three or
    // four.
    EXPECT_EQ(m_spSink->TimerCount(), 2u);
}

TEST_F(UdpTimer, NeverOpenedSocketTicksOnce) {
    ASSERT_TRUE(m_spSocket->StartTimer(1));
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_TRUE(Quiet(1500ms));
    EXPECT_EQ(m_spSink->TimerCount(), 1u);
}

TEST_F(UdpTimer, CloseEndsTheTicks) {
    Open();
    ASSERT_TRUE(m_spSocket->StartTimer(1));
    ASSERT_TRUE(WaitTicks(1));
    ASSERT_TRUE(m_spSocket->Close());
    EXPECT_TRUE(Quiet(1500ms));
    EXPECT_EQ(m_spSocket->GetTimeout(), 1u) << "the period survives the close";
}

// A stop issued while a tick is inside the sink: the tick must not set the
// timer again afterwards.
TEST_F(UdpTimer, StopRacingATickEndsTheChain) {
    const std::function<void(COrluneBaseSocket&)> stops[] = {
        [](COrluneBaseSocket& socket) { socket.StartTimer(0); },
        [](COrluneBaseSocket& socket) { socket.Close(); },
    };
    for (const auto& stop : stops) {
        m_spSocket->StartTimer(0);
        m_spSocket->Close();
        for (int i = 0; i < 200 && m_spSocket->GetSocketState() != COrluneBaseSocket::eClosed; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        auto sink = std::make_shared<Sink>();
        m_spSocket->AdviseListener(sink);
        ASSERT_TRUE(m_spSocket->Listen(OrluneFreeUdpPort()));

        std::mutex lock;
        std::condition_variable changed;
        bool inTick = false;
        bool stopped = false;
        sink->SetOnTimer([&] {
            std::unique_lock<std::mutex> guard(lock);
            inTick = true;
            changed.notify_all();
            changed.wait(guard, [&] { return stopped; });
        });
        ASSERT_TRUE(m_spSocket->StartTimer(1));
        {
            std::unique_lock<std::mutex> guard(lock);
            ASSERT_TRUE(changed.wait_for(guard, 5s, [&] { return inTick; }));
        }
        // The sink may call the socket from OnTimer, so the socket holds no
        // lock during the call: the stop goes through at once.
        stop(*m_spSocket);
        {
            std::lock_guard<std::mutex> guard(lock);
            stopped = true;
            changed.notify_all();
        }
        ASSERT_TRUE(sink->WaitFor([](const Sink& s) { return s.m_nTimers == 1; }));
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(sink->TimerCount(), 1u);
        sink->SetOnTimer(nullptr);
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
    EXPECT_TRUE(Quiet(2500ms));
}

}  // namespace
