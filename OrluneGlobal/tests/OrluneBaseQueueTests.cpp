#include "OrluneBaseQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Item {
    explicit Item(int v) : value(v) {}
    int value;
};
using Queue = COrluneBaseQueue<Item>;
using ItemPtr = std::shared_ptr<Item>;

// Records handled values; lets a test wait for a count.
class Recorder {
public:
    void Add(int value) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.push_back(value);
        m_changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_values.size() >= count; });
    }
    std::vector<int> Values() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_values;
};

TEST(OrluneBaseQueue, MessagesAddedBeforeStartAreHandledInOrderAfterStart) {
    Recorder recorder;
    Queue queue([&](const ItemPtr& item) { recorder.Add(item->value); });
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(queue.AddMessage(std::make_shared<Item>(i)));
    }
    queue.Start();
    ASSERT_TRUE(recorder.WaitFor(100));
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(recorder.Values(), expected);
    queue.Stop(true);
}

TEST(OrluneBaseQueue, ProducersOnManyThreadsKeepEachThreadsOrder) {
    Recorder recorder;
    Queue queue([&](const ItemPtr& item) { recorder.Add(item->value); });
    queue.Start();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&queue, t] {
            for (int i = 0; i < kPerThread; ++i) {
                queue.AddMessage(std::make_shared<Item>(t * kPerThread + i));
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    ASSERT_TRUE(recorder.WaitFor(kThreads * kPerThread));
    std::vector<int> last(kThreads, -1);
    for (int value : recorder.Values()) {
        const int thread = value / kPerThread;
        EXPECT_GT(value, last[thread]);
        last[thread] = value;
    }
    queue.Stop(true);
}

TEST(OrluneBaseQueue, AddAfterStopFailsAndARestartAcceptsAgain) {
    Recorder recorder;
    Queue queue([&](const ItemPtr& item) { recorder.Add(item->value); });
    queue.Start();
    queue.Stop(true);
    EXPECT_FALSE(queue.AddMessage(std::make_shared<Item>(1)));
    queue.Start();
    EXPECT_TRUE(queue.AddMessage(std::make_shared<Item>(2)));
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(recorder.Values(), std::vector<int>{2});
    queue.Stop(true);
}

TEST(OrluneBaseQueue, StopJoinWaitsForTheBusyHandlerAndDropsTheRest) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> releaseFuture = release.get_future().share();
    std::atomic<int> handled{0};
    Queue queue([&](const ItemPtr& item) {
        if (item->value == 0) {
            entered.set_value();
            releaseFuture.wait();
        }
        ++handled;
    });
    queue.Start();
    for (int i = 0; i < 5; ++i) {
        queue.AddMessage(std::make_shared<Item>(i));
    }
    entered.get_future().wait();
    auto stopper = std::async(std::launch::async, [&] { queue.Stop(true); });
    EXPECT_EQ(stopper.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    release.set_value();
    stopper.get();
    EXPECT_EQ(handled.load(), 1);
}

TEST(OrluneBaseQueue, StopFromInsideTheHandlerEndsTheWorkerAfterThatMessage) {
    std::atomic<int> handled{0};
    std::promise<void> done;
    std::unique_ptr<Queue> queue;
    queue = std::make_unique<Queue>([&](const ItemPtr& item) {
        ++handled;
        if (item->value == 0) {
            queue->Stop(true);  // on the worker: must not self-join
            done.set_value();
        }
    });
    for (int i = 0; i < 3; ++i) {
        queue->AddMessage(std::make_shared<Item>(i));
    }
    queue->Start();
    done.get_future().wait();
    EXPECT_FALSE(queue->AddMessage(std::make_shared<Item>(9)));
    queue.reset();  // joins the stopped worker from this thread
    EXPECT_EQ(handled.load(), 1);
}

TEST(OrluneBaseQueue, DestructionAfterStopWithoutJoinNeitherHangsNorTerminates) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> releaseFuture = release.get_future().share();
    auto queue = std::make_unique<Queue>([&](const ItemPtr&) {
        entered.set_value();
        releaseFuture.wait();
    });
    queue->Start();
    queue->AddMessage(std::make_shared<Item>(0));
    entered.get_future().wait();
    queue->Stop(false);
    queue->Stop(true);  // already stopped: returns at once, joins nothing
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.set_value();
    });
    queue.reset();
    releaser.join();
}

TEST(OrluneBaseQueue, TheQueueMayBeDestroyedFromItsOwnHandler) {
    std::promise<void> destroyed;
    std::unique_ptr<Queue> queue;
    queue = std::make_unique<Queue>([&](const ItemPtr&) {
        queue.reset();
        destroyed.set_value();
    });
    queue->Start();
    queue->AddMessage(std::make_shared<Item>(0));
    EXPECT_EQ(destroyed.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Give the detached worker a moment to run off its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(OrluneBaseQueue, StopOfANeverStartedQueueDropsMessagesAndStartStillWorks) {
    Recorder recorder;
    Queue queue([&](const ItemPtr& item) { recorder.Add(item->value); });
    queue.AddMessage(std::make_shared<Item>(1));
    queue.Stop(true);
    queue.Start();
    queue.AddMessage(std::make_shared<Item>(2));
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(recorder.Values(), std::vector<int>{2});
}

TEST(OrluneBaseQueue, AnEmptyHandlerTakesMessagesWithoutHandling) {
    Queue queue(nullptr);
    auto item = std::make_shared<Item>(1);
    queue.Start();
    queue.AddMessage(item);
    for (int i = 0; i < 1000 && item.use_count() > 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(item.use_count(), 1);
}

TEST(OrluneBaseQueue, StopRacingProducersIsClean) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> handled{0};
        Queue queue([&](const ItemPtr&) { ++handled; });
        queue.Start();
        std::thread producer([&] {
            for (int i = 0; i < 200; ++i) {
                queue.AddMessage(std::make_shared<Item>(i));
            }
        });
        queue.Stop(round % 2 == 0);
        producer.join();
        queue.Stop(true);
        EXPECT_LE(handled.load(), 200);
    }
}

}  // namespace
