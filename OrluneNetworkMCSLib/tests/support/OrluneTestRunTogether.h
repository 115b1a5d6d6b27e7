#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace orlune::test {

// Runs body(thread index) on `threads` threads released together, and
// returns once all of them have finished.
template <typename Body>
void RunTogether(int threads, Body body) {
    std::atomic<bool> go{false};
    std::vector<std::thread> started;
    for (int t = 0; t < threads; ++t) {
        started.emplace_back([&, t] {
            while (!go) {
                std::this_thread::yield();
            }
            body(t);
        });
    }
    go = true;
    for (auto& thread : started) {
        thread.join();
    }
}

}  // namespace orlune::test
