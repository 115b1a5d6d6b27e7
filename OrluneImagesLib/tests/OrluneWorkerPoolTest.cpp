#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "OrluneWorkerPool.h"

namespace {

TEST(OrluneWorkerPoolTest, EveryRoundRunsEachIndexOnceWithTheCallerAsWorkerZero) {
    COrluneWorkerPool pool(4);
    ASSERT_EQ(pool.GetWorkers(), 4u);
    for (int round = 0; round < 200; ++round) {
        std::vector<int> runs(4, 0);
        std::vector<std::thread::id> threads(4);
        pool.Run([&](unsigned index) {
            ++runs[index];
            threads[index] = std::this_thread::get_id();
        });
        ASSERT_EQ(runs, (std::vector<int>{1, 1, 1, 1})) << "round " << round;
        ASSERT_EQ(threads[0], std::this_thread::get_id());
        ASSERT_NE(threads[1], std::this_thread::get_id());
    }
}

TEST(OrluneWorkerPoolTest, TheThreadsStayTheSameFromRoundToRound) {
    COrluneWorkerPool pool(3);
    std::vector<std::thread::id> first(3);
    std::vector<std::thread::id> later(3);
    pool.Run([&](unsigned index) { first[index] = std::this_thread::get_id(); });
    pool.Run([&](unsigned index) { later[index] = std::this_thread::get_id(); });
    EXPECT_EQ(first, later);
}

TEST(OrluneWorkerPoolTest, AnExceptionReachesTheCallerAfterEveryWorkerFinished) {
    COrluneWorkerPool pool(3);
    std::atomic<int> finished{0};
    EXPECT_THROW(pool.Run([&](unsigned index) {
        if (index == 2) {
            throw std::runtime_error("worker failed");
        }
        ++finished;
    }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 2);
    // The pool is still usable afterwards.
    std::atomic<int> again{0};
    pool.Run([&](unsigned) { ++again; });
    EXPECT_EQ(again.load(), 3);
}

TEST(OrluneWorkerPoolTest, ASingleWorkerPoolRunsOnTheCallerOnly) {
    COrluneWorkerPool pool(0);
    ASSERT_EQ(pool.GetWorkers(), 1u);
    std::thread::id ran;
    pool.Run([&](unsigned) { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, std::this_thread::get_id());
}

// Workers asked to linger look out for the next round while the caller
// prepares it; each round must still run every index exactly once with its
// own job, and a pool whose workers linger must still end at once.
TEST(OrluneWorkerPoolTest, LingeringWorkersRunEveryRoundOnceAndLetThePoolEnd) {
    using namespace std::chrono_literals;
    for (int pool = 0; pool < 20; ++pool) {
        COrluneWorkerPool team(4);
        for (int round = 0; round < 50; ++round) {
            std::vector<int> runs(4, 0);
            const int mark = round % 2 == 0 ? 1 : 10;
            team.Run([&](unsigned index) { runs[index] += mark; }, round % 2 == 0 ? 500us : 0us);
            ASSERT_EQ(runs, (std::vector<int>(4, mark))) << "pool " << pool << ", round " << round;
        }
        team.Run([](unsigned) {}, 10s);
    }
}

}  // namespace
