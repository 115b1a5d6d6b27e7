// The hand-off of one message to the base queue's worker and of its answer
// back to the waiting caller, next to the same two hand-offs through a plain
// worker thread with a deque, a mutex and a condition variable of its own.
// The two are timed in turn, one exchange each and the order swapped every
// time; the medians are compared, and the process's context switches per
// exchange count the hand-offs between threads.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "BenchSummary.h"
#include "OrluneBaseQueue.h"
#include "PairedRounds.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where a worker hands the answer back; the caller waits for a count.
class CAnswer {
public:
    void Give() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_nGiven;
        }
        m_changed.notify_one();
    }
    void WaitFor(std::uint64_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_nGiven >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::uint64_t m_nGiven = 0;
};

// A plain worker thread draining a deque of its own.
class CPlainWorker {
public:
    explicit CPlainWorker(std::function<void()> handler) : m_handler(std::move(handler)) {
        m_thread = std::thread([this] {
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(m_lock);
                    m_changed.wait(lock, [&] { return !m_deqItems.empty() || m_bStop; });
                    if (m_bStop) {
                        return;
                    }
                    m_deqItems.pop_front();
                }
                m_handler();
            }
        });
    }
    ~CPlainWorker() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bStop = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }
    void Add() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_deqItems.push_back(1);
        }
        m_changed.notify_one();
    }

private:
    const std::function<void()> m_handler;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<int> m_deqItems;
    bool m_bStop = false;
    std::thread m_thread;
};

double Switches() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
}

void BM_QueueHandOff(benchmark::State& state) {
    CAnswer queueAnswer;
    CAnswer plainAnswer;
    COrluneBaseQueue<int> queue([&](const std::shared_ptr<int>&) { queueAnswer.Give(); });
    queue.Start();
    CPlainWorker plain([&] { plainAnswer.Give(); });
    const auto message = std::make_shared<int>(1);
    std::uint64_t queued = 0;
    std::uint64_t plained = 0;
    const auto queueTrip = [&] {
        queue.AddMessage(message);
        queueAnswer.WaitFor(++queued);
    };
    const auto plainTrip = [&] {
        plain.Add();
        plainAnswer.WaitFor(++plained);
    };
    const auto timed = [](const std::function<void()>& trip) {
        const auto start = Clock::now();
        trip();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    CPairedRounds rounds;
    for (auto _ : state) {
        rounds.Round([&] { return timed(queueTrip); }, [&] { return timed(plainTrip); });
    }
    constexpr int kCounted = 2000;
    const double before = Switches();
    for (int i = 0; i < kCounted; ++i) {
        queueTrip();
    }
    const double between = Switches();
    for (int i = 0; i < kCounted; ++i) {
        plainTrip();
    }
    const double after = Switches();
    const double ours = CPairedRounds::Median(rounds.ProductTimes());
    const double plainMedian = CPairedRounds::Median(rounds.BaselineTimes());
    state.counters["median_us"] = ours;
    state.counters["plain_median_us"] = plainMedian;
    state.counters["ratio"] = plainMedian > 0 ? ours / plainMedian : 0;
    state.counters["switches"] = (between - before) / kCounted;
    state.counters["plain_switches"] = (after - between) / kCounted;
    queue.Stop(true);
}
BENCHMARK(BM_QueueHandOff)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    CBenchSummary::Get().RecordCounters(
        "hand_off", {"a message to the base queue's worker and its answer back, median", "BM_QueueHandOff", "median_us",
                     "the same through a plain worker thread", "plain_median_us", "ratio", "us",
                     CBenchSummary::Aim::eNone, 0, false});
    return CBenchSummary::RunAndPrint(argc, argv, "bench_queue", "hand-offs through the base queue");
}
