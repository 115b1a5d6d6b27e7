// Where a send on an idle TCP socket starts: its bytes leave on the caller's
// thread, and its completion never waits for that caller's handler to end.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "OrluneAsioLayer.h"
#include "OrluneTestStorage.h"
#include "OrluneTestTcpConnection.h"

namespace {

using namespace std::chrono_literals;
using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

// Far more than any I/O layer has worker threads.
constexpr int kBlockingHandlers = 64;

// Keeps the I/O layer's worker threads in handlers of its own until it is
// released (or its watchdog ends): anything posted to the layer afterwards
// is queued behind them.
class CBusyWorkers {
public:
    CBusyWorkers() {
        for (int i = 0; i < kBlockingHandlers; ++i) {
            boost::asio::post(COrluneAsioLayer::GetInstance().GetIOService(), [state = m_spState] {
                std::unique_lock<std::mutex> lock(state->m_lock);
                state->m_released.wait_for(lock, 30s, [&] { return state->m_bReleased; });
            });
        }
    }
    ~CBusyWorkers() { Release(); }
    CBusyWorkers(const CBusyWorkers&) = delete;
    CBusyWorkers& operator=(const CBusyWorkers&) = delete;

    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_spState->m_lock);
            m_spState->m_bReleased = true;
        }
        m_spState->m_released.notify_all();
    }

private:
    struct State {
        std::mutex m_lock;
        std::condition_variable m_released;
        bool m_bReleased = false;
    };
    std::shared_ptr<State> m_spState = std::make_shared<State>();
};

using TcpSendStart = COrluneTcpSocketTest;

TEST_F(TcpSendStart, ASendOnAnIdleSocketPutsItsBytesOnTheWireWhileEveryWorkerIsBusy) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    const std::vector<std::uint8_t> bytes(100, 0x5A);

    CBusyWorkers busy;
    ASSERT_TRUE(connection.m_spSocket->Send(OrluneTestStorage(bytes)));
    std::vector<std::uint8_t> received;
    EXPECT_TRUE(connection.m_upPeer->Read(bytes.size(), received, 5s));
    EXPECT_EQ(received, bytes);

    // The completion is the workers' and comes once they are free again.
    busy.Release();
    EXPECT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eSent) == 1; }));
}

TEST_F(TcpSendStart, ASinkThatAnswersAndWaitsForTheAnswersOnDataSentIsNotLeftWaiting) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    const std::vector<std::uint8_t> answer(40, 0x33);
    const auto storage = OrluneTestStorage(answer);
    auto answeredInside = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<Sink> weakSink = connection.m_spSink;
    connection.m_spSink->SetOnData(
        [storage, answeredInside, weakSink](const std::shared_ptr<COrluneBaseSocket>& socket) {
            const auto sink = weakSink.lock();
            if (!sink || !socket->Send(storage)) {
                return;
            }
            // On the worker thread that delivers the message.
            answeredInside->store(sink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eSent) == 1; }, 5s));
        });

    ASSERT_TRUE(connection.m_upPeer->Write(OrluneFramedMessage(20)));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 1; }));
    EXPECT_TRUE(answeredInside->load());
    std::vector<std::uint8_t> received;
    EXPECT_TRUE(connection.m_upPeer->Read(answer.size(), received, 5s));
    EXPECT_EQ(received, answer);
    connection.m_spSink->SetOnData(nullptr);
}

}  // namespace
