// Stops while events pour in: the connector's operations must finish while
// engine threads and network threads keep reporting, including the real
// thumbnail receiver, whose queue thread a stop has to wait for.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "ConnectorFixture.h"
#include "OrluneMessageFactory.h"

namespace connector_test {
namespace {

constexpr auto kWatchdog = std::chrono::seconds(30);

// Counts what is handed up instead of keeping it (the flood is large), and
// lets a test wait for a frame request of the thumbnail receiver itself,
// told from the flood's by not being the flood's one object.
class CCountingController : public IOrluneClassroomEvents {
public:
    explicit CCountingController(MessagePtr flood) : m_spFlood(std::move(flood)) {}

    bool OnDiscoveryMessageReceived(const MessagePtr&) override { return true; }
    bool OnClassroomMessageReceived(const MessagePtr& message) override {
        if (message && message->GetMsgType() == orlune::eFrameRequest && message != m_spFlood) {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_nEngineRequests;
            m_changed.notify_all();
        }
        return true;
    }
    bool WaitForEngineRequests(std::uint64_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_nEngineRequests >= count; });
    }

private:
    const MessagePtr m_spFlood;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_nEngineRequests = 0;
};

// Runs the operation on a thread of its own; a hang ends the test run at
// once instead of waiting for the suite's time-out.
bool WithinWatchdog(const char* what, const std::function<bool()>& operation) {
    auto done = std::async(std::launch::async, operation);
    if (done.wait_for(kWatchdog) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not finish within the watchdog";
        std::_Exit(1);
    }
    return done.get();
}

class ConnectorStress : public ConnectorFixture {
protected:
    void StartFlood() {
        for (int i = 0; i < 4; ++i) {
            m_vecFlood.emplace_back([this, i] {
                const MessagePtr request = m_spFloodMessage;
                while (!m_bStop) {
                    if (i % 2 == 0) {
                        m_spConnector->OnGlobalEventReceived(request);
                    } else {
                        m_spConnector->OnIndicationEvent(request);
                    }
                }
            });
        }
    }

    void StopFlood() {
        m_bStop = true;
        for (auto& thread : m_vecFlood) {
            thread.join();
        }
        m_vecFlood.clear();
    }

    void TearDown() override {
        StopFlood();
        ConnectorFixture::TearDown();
    }

    const MessagePtr m_spFloodMessage = COrluneMessageFactory::CreateMessage(orlune::eFrameRequest);
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_vecFlood;
};

TEST_F(ConnectorStress, StopsFinishWhileEventsPourIn) {
    m_spData->m_nInterval = 1;
    auto counting = std::make_shared<CCountingController>(m_spFloodMessage);
    m_spConnector->Unadvise(m_spController);
    m_spConnector->Advise(counting);
    for (int cycle = 0; cycle < 4; ++cycle) {
        ASSERT_TRUE(m_spConnector->Connect());
        ASSERT_TRUE(AddStudents(3));
        const auto users = MakeUsers(UserIds(0, 3));
        StartFlood();
        ASSERT_TRUE(m_spConnector->StartCommand(orlune::eFeatureBlankScreen, users,
                                                COrluneMessageFactory::CreateMessage(orlune::eBlankScreenImage)));
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_TRUE(Student(i).Indications().WaitFor(
                [&](const Messages&) { return Student(i).CommandsOn(kFirstChannel).size() == 1; }));
        }
        // The thumbnail receiver's own requests come once a second: wait for
        // one, so that its queue thread is among those reporting.
        ASSERT_TRUE(counting->WaitForEngineRequests(static_cast<std::uint64_t>(cycle) + 1));
        EXPECT_TRUE(WithinWatchdog("StopCommand",
                                   [&] { return m_spConnector->StopCommand(orlune::eFeatureBlankScreen, users); }));
        EXPECT_TRUE(WithinWatchdog("Disconnect", [&] { return m_spConnector->Disconnect(false); }));
        StopFlood();
        m_bStop = false;
        m_vecStudents.clear();
    }
}

}  // namespace
}  // namespace connector_test
