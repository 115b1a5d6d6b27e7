#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"

using orlune::COrluneMainQueue;

namespace {

// Waits for a worker's future while the main thread keeps its loop running.
template <class T>
T WaitWhilePumping(std::future<T>& result) {
    EXPECT_TRUE(
        RunMainLoopUntil([&] { return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    return result.get();
}

}  // namespace

TEST(MainQueueTest, PostFromAWorkerRunsOnTheMainThread) {
    std::atomic<bool> bRan{false};
    std::atomic<bool> bOnMain{false};
    auto result = std::async(std::launch::async, [&] {
        return COrluneMainQueue::Post([&] {
            bOnMain = COrluneMainQueue::IsMainThread();
            bRan = true;
        });
    });
    EXPECT_TRUE(WaitWhilePumping(result));
    ASSERT_TRUE(RunMainLoopUntil([&] { return bRan.load(); }));
    EXPECT_TRUE(bOnMain.load());
}

TEST(MainQueueTest, PostSyncOnTheMainThreadIsRefusedAtOnce) {
    bool bRan = false;
    EXPECT_FALSE(COrluneMainQueue::PostSync([&] { bRan = true; }));
    bool bMarker = false;
    ASSERT_TRUE(COrluneMainQueue::Post([&] { bMarker = true; }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker; }));
    EXPECT_FALSE(bRan);
}

TEST(MainQueueTest, PostSyncFromAWorkerReturnsAfterTheCallRan) {
    std::atomic<int> nValue{0};
    auto result = std::async(std::launch::async, [&] {
        const bool bOk = COrluneMainQueue::PostSync([&] { nValue = 7; });
        return bOk && nValue.load() == 7;
    });
    EXPECT_TRUE(WaitWhilePumping(result));
}

TEST(MainQueueTest, ShutdownReleasesAndRefusesPostSync) {
    auto result = std::async(std::launch::async, [] { return COrluneMainQueue::PostSync([] {}); });
    // Whether the worker is already waiting or not, it gets false without
    // the main loop ever running the call.
    COrluneMainQueue::BeginShutdown();
    EXPECT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(COrluneMainQueue::Post([] {}));
    COrluneMainQueue::ResetShutdownForTesting();
    bool bMarker = false;
    ASSERT_TRUE(COrluneMainQueue::Post([&] { bMarker = true; }));
    EXPECT_TRUE(RunMainLoopUntil([&] { return bMarker; }));
}

TEST(MainQueueTest, AfterRunsLaterAndACancelledCallNever) {
    std::vector<int> vecOrder;
    auto pCancelled = COrluneMainQueue::After(30, [&] { vecOrder.push_back(1); });
    auto pKept = COrluneMainQueue::After(10, [&] { vecOrder.push_back(2); });
    auto pMarker = COrluneMainQueue::After(80, [&] { vecOrder.push_back(3); });
    pCancelled->Cancel();
    ASSERT_TRUE(RunMainLoopUntil([&] { return vecOrder.size() >= 2; }));
    EXPECT_EQ(vecOrder, (std::vector<int>{2, 3}));
    EXPECT_FALSE(pKept->IsCancelled());
}
