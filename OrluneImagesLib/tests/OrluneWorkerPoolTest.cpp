#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "OrluneWorkerPool.h"

namespace {

using namespace std::chrono_literals;

// Waits, under a watchdog, until the count reaches at least target.
bool AwaitCount(const std::atomic<int>& count, int target) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (count.load() < target) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Work shared out as a job must share it: parts taken from a counter by
// whoever comes, each part once, the caller taking what the others leave.
struct SharedWork {
    explicit SharedWork(unsigned workers) : byIndex(workers, 0), ranOn(workers) {}
    std::vector<std::atomic<int>> parts = std::vector<std::atomic<int>>(500);
    std::atomic<unsigned> next{0};
    std::vector<int> byIndex;
    std::vector<std::thread::id> ranOn;
    void operator()(unsigned index) {
        ++byIndex[index];
        ranOn[index] = std::this_thread::get_id();
        for (unsigned part = next++; part < parts.size(); part = next++) {
            ++parts[part];
        }
    }
};

// Every round runs the caller as worker 0, any other index at most once and
// on a thread of its own, and every part of the work exactly once, whether
// the workers come or not.
TEST(OrluneWorkerPoolTest, EveryRoundDoesAllItsWorkOnceWithTheCallerAsWorkerZero) {
    COrluneWorkerPool pool(4);
    ASSERT_EQ(pool.GetWorkers(), 4u);
    for (int round = 0; round < 500; ++round) {
        SharedWork work(4);
        pool.Run([&](unsigned index) { work(index); }, round % 2 == 0 ? 300us : 0us);
        ASSERT_EQ(work.byIndex[0], 1) << "round " << round;
        ASSERT_EQ(work.ranOn[0], std::this_thread::get_id());
        for (unsigned index = 1; index < 4; ++index) {
            ASSERT_LE(work.byIndex[index], 1) << "round " << round << ", index " << index;
            if (work.byIndex[index] == 1) {
                ASSERT_NE(work.ranOn[index], std::this_thread::get_id());
            }
        }
        for (const auto& part : work.parts) {
            ASSERT_EQ(part.load(), 1) << "round " << round;
        }
    }
}

// While the caller's part runs the round is open: a caller that waits for
// the others sees every worker come, each on the same thread as before.
TEST(OrluneWorkerPoolTest, WorkersThatComeWhileTheCallersPartRunsTakePartOnTheirOwnThreads) {
    COrluneWorkerPool pool(3);
    std::vector<std::thread::id> first(3);
    std::vector<std::thread::id> later(3);
    for (auto* threads : {&first, &later}) {
        std::atomic<int> came{0};
        bool waited = true;
        pool.Run([&](unsigned index) {
            (*threads)[index] = std::this_thread::get_id();
            ++came;
            if (index == 0) {
                waited = AwaitCount(came, 3);
            }
        });
        ASSERT_TRUE(waited) << "the workers never came";
    }
    EXPECT_EQ(first, later);
    EXPECT_NE(first[1], first[2]);
    EXPECT_NE(first[1], std::this_thread::get_id());
}

TEST(OrluneWorkerPoolTest, AnExceptionReachesTheCallerAfterEveryWorkerInTheRoundFinished) {
    COrluneWorkerPool pool(3);
    std::atomic<int> came{0};
    std::atomic<int> finished{0};
    std::atomic<int> callerDone{0};
    EXPECT_THROW(pool.Run([&](unsigned index) {
        ++came;
        if (index == 0 && !AwaitCount(came, 3)) {
            return;
        }
        if (index == 2) {
            throw std::runtime_error("worker failed");
        }
        // Worker 1 ends only after the caller's own part, so the caller
        // must wait for it.
        if (index == 1 && !AwaitCount(callerDone, 1)) {
            return;
        }
        ++finished;
        if (index == 0) {
            ++callerDone;
        }
    }),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 2);
    // The pool is still usable afterwards.
    SharedWork work(3);
    pool.Run([&](unsigned index) { work(index); });
    EXPECT_EQ(work.byIndex[0], 1);
}

TEST(OrluneWorkerPoolTest, ASingleWorkerPoolRunsOnTheCallerOnly) {
    COrluneWorkerPool pool(0);
    ASSERT_EQ(pool.GetWorkers(), 1u);
    std::thread::id ran;
    pool.Run([&](unsigned) { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, std::this_thread::get_id());
}

// Workers asked to linger look out for the next round while the caller
// prepares it, and workers that come too late for a round leave it alone:
// a round never runs another round's job, and a pool whose workers linger
// still ends at once.
TEST(OrluneWorkerPoolTest, LingeringAndLateWorkersRunOnlyTheirOwnRoundAndLetThePoolEnd) {
    for (int pool = 0; pool < 20; ++pool) {
        COrluneWorkerPool team(4);
        for (int round = 0; round < 50; ++round) {
            // The job and its counts live in this iteration only: a worker
            // running it after the round would touch memory that is gone.
            auto work = std::make_unique<SharedWork>(4);
            const int mark = round;
            std::vector<int> marks(4, -1);
            team.Run(
                [&, mark](unsigned index) {
                    marks[index] = mark;
                    (*work)(index);
                },
                round % 2 == 0 ? 500us : 0us);
            for (unsigned index = 0; index < 4; ++index) {
                ASSERT_TRUE(marks[index] == -1 || marks[index] == mark) << "pool " << pool << ", round " << round;
            }
            ASSERT_GE(work->next.load(), work->parts.size());
        }
        team.Run([](unsigned) {}, 10s);
    }
}

}  // namespace
