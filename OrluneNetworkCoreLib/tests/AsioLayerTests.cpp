#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "OrluneAsioLayer.h"
#include "OrluneSocketFactory.h"
#include "OrluneLogCapture.h"
#include "OrluneTestWait.h"

namespace {

// A joined thread may still be listed for a moment: the kernel wakes the
// joiner before it removes the thread's task. Such a thread has been marked
// as exiting (PF_EXITING in the flags of its stat line) since its exit began.
bool IsExiting(const std::filesystem::path& task) {
    constexpr unsigned long kExitingFlag = 0x4;
    std::ifstream stat(task / "stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;  // gone between listing and reading
    }
    // The name in parentheses may hold spaces and parentheses itself: the
    // fields follow the last ')'. Flags are the seventh of them.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return false;
    }
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    for (int i = 0; i < 6; ++i) {
        fields >> field;
    }
    unsigned long flags = 0;
    fields >> flags;
    return (flags & kExitingFlag) != 0;
}

// The threads of this process that have not begun to exit.
std::size_t ProcessThreadCount() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        if (!IsExiting(entry.path())) {
            ++count;
        }
    }
    return count;
}

// Runs work on a worker thread and waits for it.
template <typename Work>
auto RunOnWorker(Work work) {
    std::packaged_task<decltype(work())()> task(work);
    auto result = task.get_future();
    boost::asio::post(COrluneAsioLayer::GetInstance().GetIOService(), [&task] { task(); });
    EXPECT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return result.get();
}

// The kernel ids (never reused this soon, unlike pthread ids) of the
// threads that run kWorkerThreadCount blocking handlers at
// once: only distinct workers can hold them all together.
std::set<pid_t> ConcurrentWorkerIds() {
    constexpr unsigned n = COrluneAsioLayer::kWorkerThreadCount;
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        std::set<pid_t> ids;
        unsigned finished = 0;
    };
    auto shared = std::make_shared<Shared>();
    for (unsigned i = 0; i < n; ++i) {
        boost::asio::post(COrluneAsioLayer::GetInstance().GetIOService(), [shared] {
            std::unique_lock<std::mutex> guard(shared->lock);
            shared->ids.insert(gettid());
            shared->changed.notify_all();
            shared->changed.wait_for(guard, std::chrono::seconds(10), [&] { return shared->ids.size() == n; });
            ++shared->finished;
            shared->changed.notify_all();
        });
    }
    std::unique_lock<std::mutex> guard(shared->lock);
    shared->changed.wait_for(guard, std::chrono::seconds(30), [&] { return shared->finished == n; });
    return shared->ids;
}

// The layer is one per process: every test starts from a stopped layer
// without users, and the layer runs again afterwards.
class AsioLayer : public ::testing::Test {
protected:
    void SetUp() override { Drain(); }
    void TearDown() override {
        Drain();
        COrluneAsioLayer::GetInstance().StartProcessing();
    }

    // A socket still alive keeps the layer running: one that another case
    // let go of may still be closing on a worker.
    static void Drain() {
        auto& layer = COrluneAsioLayer::GetInstance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!layer.GetIOService().stopped() && std::chrono::steady_clock::now() < deadline) {
            layer.StopProcessing();
            std::this_thread::yield();
        }
        ASSERT_TRUE(layer.GetIOService().stopped()) << "a socket of the layer stayed alive";
    }
};

TEST_F(AsioLayer, StartGivesFourWorkersStopJoinsThemAndARestartGivesNewOnes) {
    auto& layer = COrluneAsioLayer::GetInstance();
    ASSERT_TRUE(layer.StartProcessing());
    const auto first = ConcurrentWorkerIds();
    EXPECT_EQ(first.size(), COrluneAsioLayer::kWorkerThreadCount);

    const std::size_t running = ProcessThreadCount();
    ASSERT_TRUE(layer.StopProcessing());
    EXPECT_TRUE(layer.GetIOService().stopped());
    EXPECT_EQ(ProcessThreadCount(), running - COrluneAsioLayer::kWorkerThreadCount);

    ASSERT_TRUE(layer.StartProcessing());
    EXPECT_EQ(ProcessThreadCount(), running);
    const auto second = ConcurrentWorkerIds();
    EXPECT_EQ(second.size(), COrluneAsioLayer::kWorkerThreadCount);
    for (const auto& id : second) {
        EXPECT_EQ(first.count(id), 0u) << "a worker of the first run survived the stop";
    }
}

TEST_F(AsioLayer, SecondStartKeepsExactlyFourWorkers) {
    auto& layer = COrluneAsioLayer::GetInstance();
    layer.StartProcessing();
    const std::size_t running = ProcessThreadCount();
    layer.StartProcessing();
    EXPECT_EQ(ProcessThreadCount(), running);
}

TEST_F(AsioLayer, StopTwiceInARowIsHarmless) {
    auto& layer = COrluneAsioLayer::GetInstance();
    layer.StartProcessing();
    EXPECT_TRUE(layer.StopProcessing());
    EXPECT_TRUE(layer.GetIOService().stopped());
    const std::size_t stopped = ProcessThreadCount();
    EXPECT_TRUE(layer.StopProcessing());
    EXPECT_EQ(ProcessThreadCount(), stopped);
}

TEST_F(AsioLayer, OneUsersStopLeavesTheOthersRunning) {
    auto& layer = COrluneAsioLayer::GetInstance();
    layer.StartProcessing();  // say the teacher's discovery
    layer.StartProcessing();  // and a student's in the same process
    COrluneLogCapture log;
    EXPECT_TRUE(layer.StopProcessing());
    EXPECT_FALSE(layer.GetIOService().stopped());
    EXPECT_EQ(RunOnWorker([] { return 7; }), 7);
    EXPECT_EQ(log.Count("INFO",
                        "COrluneAsioLayer::StopProcessing - still in use by 1 component(s), the I/O workers "
                        "keep running."),
              1u);

    EXPECT_TRUE(layer.StopProcessing());
    EXPECT_TRUE(layer.GetIOService().stopped());
}

TEST_F(AsioLayer, StopOnAWorkerIsRefusedWithoutAHang) {
    auto& layer = COrluneAsioLayer::GetInstance();
    layer.StartProcessing();
    COrluneLogCapture log;
    const bool result = RunOnWorker([&layer] { return layer.StopProcessing(); });
    EXPECT_FALSE(result);
    EXPECT_FALSE(layer.GetIOService().stopped());
    EXPECT_EQ(log.Count("ERROR", "COrluneAsioLayer::StopProcessing - refused on an I/O worker thread."), 1u);
    // The refused stop released its user: the next stop from outside stops.
    EXPECT_TRUE(layer.StopProcessing());
    EXPECT_TRUE(layer.GetIOService().stopped());
}

// A stop that hangs leaves the future's destructor waiting for it as well:
// the program is ended with the reason instead of hanging until ctest's limit.
void AbortUnlessReady(std::future<bool>& result, const char* hang) {
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "%s\n", hang);
        std::abort();
    }
}

// A handler still running when the last user stops may wait for a thread
// that stops the layer in turn: a connector's queue thread, say, that lets
// go of the last reference to a discovery engine. That stop must return, and
// so must the one joining the workers.
TEST_F(AsioLayer, AStopWhileTheWorkersAreJoinedReturnsAndLetsTheJoinFinish) {
    auto& layer = COrluneAsioLayer::GetInstance();
    layer.StartProcessing();
    std::promise<void> handlerRunning;
    std::promise<bool> otherStop;
    auto otherStopped = otherStop.get_future();
    boost::asio::post(layer.GetIOService(), [&] {
        handlerRunning.set_value();
        EXPECT_TRUE(OrluneWaitUntil([&] { return layer.GetIOService().stopped(); }, std::chrono::seconds(30)));
        std::thread other([&] { otherStop.set_value(layer.StopProcessing()); });
        other.join();
    });
    handlerRunning.get_future().wait();

    auto lastStop = std::async(std::launch::async, [&] { return layer.StopProcessing(); });
    AbortUnlessReady(lastStop, "The stop joining the workers did not return: deadlock.");
    EXPECT_TRUE(lastStop.get());
    ASSERT_EQ(otherStopped.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(otherStopped.get());
    EXPECT_TRUE(layer.GetIOService().stopped());
}

// A start that comes while a stop is still joining the old workers waits
// for them: the service cannot restart while one of them still runs it.
TEST_F(AsioLayer, AStartDuringTheJoinOfAStopGivesFourNewWorkers) {
    auto& layer = COrluneAsioLayer::GetInstance();
    layer.StartProcessing();
    const auto before = ConcurrentWorkerIds();
    std::promise<void> handlerRunning;
    std::atomic<bool> starting{false};
    boost::asio::post(layer.GetIOService(), [&] {
        handlerRunning.set_value();
        // Keeps this worker in the service until the start is under way.
        EXPECT_TRUE(OrluneWaitUntil([&] { return starting.load(); }, std::chrono::seconds(30)));
    });
    handlerRunning.get_future().wait();
    auto lastStop = std::async(std::launch::async, [&] { return layer.StopProcessing(); });
    ASSERT_TRUE(OrluneWaitUntil([&] { return layer.GetIOService().stopped(); }, std::chrono::seconds(30)));
    auto start = std::async(std::launch::async, [&] {
        starting = true;
        return layer.StartProcessing();
    });
    AbortUnlessReady(lastStop, "The stop never finished joining its workers: one of them still runs.");
    EXPECT_TRUE(lastStop.get());
    EXPECT_TRUE(start.get());
    EXPECT_FALSE(layer.GetIOService().stopped());
    const auto after = ConcurrentWorkerIds();
    EXPECT_EQ(after.size(), COrluneAsioLayer::kWorkerThreadCount);
    for (const auto& id : after) {
        EXPECT_EQ(before.count(id), 0u) << "a worker of the stopped run still serves";
    }
}

TEST_F(AsioLayer, AnExceptionInAHandlerIsLoggedAndTheWorkerGoesOn) {
    auto& layer = COrluneAsioLayer::GetInstance();
    layer.StartProcessing();
    COrluneLogCapture log;
    const std::size_t running = ProcessThreadCount();
    for (unsigned i = 0; i < 2 * COrluneAsioLayer::kWorkerThreadCount; ++i) {
        boost::asio::post(layer.GetIOService(), [] { throw std::runtime_error("handler failure"); });
    }
    EXPECT_EQ(ConcurrentWorkerIds().size(), COrluneAsioLayer::kWorkerThreadCount);
    EXPECT_EQ(ProcessThreadCount(), running);
    EXPECT_EQ(log.CountContaining("ERROR", "Exception caught: {"), 2 * COrluneAsioLayer::kWorkerThreadCount);
}

TEST_F(AsioLayer, WorkQueuedWhileStoppedRunsAfterTheRestart) {
    auto& layer = COrluneAsioLayer::GetInstance();
    std::promise<void> ran;
    boost::asio::post(layer.GetIOService(), [&ran] { ran.set_value(); });
    auto done = ran.get_future();
    layer.StartProcessing();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    layer.StopProcessing();
}

TEST_F(AsioLayer, FactoryStartsAndStopsTheLayer) {
    auto& layer = COrluneAsioLayer::GetInstance();
    COrluneSocketFactory::StartIOService(orlune::eAsioService);
    EXPECT_FALSE(layer.GetIOService().stopped());
    COrluneSocketFactory::StopIOService(orlune::eAsioService);
    EXPECT_TRUE(layer.GetIOService().stopped());
}

// A socket's completions run on the layer whether or not its owner counted
// itself as a user: the last user's stop leaves the workers to the sockets
// still alive, and a socket made after that stop starts the layer again.
TEST_F(AsioLayer, SocketsKeepTheLayerRunningAndASocketAfterTheLastStopStartsIt) {
    auto& layer = COrluneAsioLayer::GetInstance();
    const struct {
        const char* pszName;
        orlune::QXConnectionType eType;
    } kCases[] = {{"UDP socket", orlune::eUDPConnection}, {"TCP socket", orlune::eTCPConnection}};
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        ASSERT_TRUE(layer.GetIOService().stopped());
        auto socket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, testCase.eType);
        ASSERT_TRUE(socket);
        EXPECT_FALSE(layer.GetIOService().stopped());
        std::promise<void> ran;
        boost::asio::post(layer.GetIOService(), [&ran] { ran.set_value(); });
        EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

        COrluneSocketFactory::StartIOService(orlune::eAsioService);
        COrluneSocketFactory::StopIOService(orlune::eAsioService);
        EXPECT_FALSE(layer.GetIOService().stopped()) << "the last user's stop took the socket's workers";
        socket.reset();
        COrluneSocketFactory::StartIOService(orlune::eAsioService);
        COrluneSocketFactory::StopIOService(orlune::eAsioService);
        EXPECT_TRUE(layer.GetIOService().stopped());
    }
}

TEST_F(AsioLayer, ALiveListenerKeepsTheLayerRunning) {
    auto& layer = COrluneAsioLayer::GetInstance();
    auto listener = COrluneSocketFactory::CreateListener(orlune::eAsioSocket, orlune::eTCPConnection);
    ASSERT_TRUE(listener);
    EXPECT_FALSE(layer.GetIOService().stopped());
    COrluneSocketFactory::StartIOService(orlune::eAsioService);
    COrluneSocketFactory::StopIOService(orlune::eAsioService);
    EXPECT_FALSE(layer.GetIOService().stopped());
    listener.reset();
    COrluneSocketFactory::StartIOService(orlune::eAsioService);
    COrluneSocketFactory::StopIOService(orlune::eAsioService);
    EXPECT_TRUE(layer.GetIOService().stopped());
}

TEST_F(AsioLayer, MockServiceLeavesTheLayerAlone) {
    auto& layer = COrluneAsioLayer::GetInstance();
    layer.StartProcessing();
    const std::size_t running = ProcessThreadCount();
    COrluneSocketFactory::StopIOService(orlune::eMockService);
    EXPECT_FALSE(layer.GetIOService().stopped());
    COrluneSocketFactory::StartIOService(orlune::eMockService);
    EXPECT_EQ(ProcessThreadCount(), running);
}

}  // namespace
