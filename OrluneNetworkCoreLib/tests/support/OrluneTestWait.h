#pragma once

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include <boost/asio/steady_timer.hpp>

#include "OrluneAsioLayer.h"
#include "OrluneLogCapture.h"

// Waits until holds() is true, looking again every millisecond; false when
// the time ran out first. Only for conditions that nothing signals: a
// socket's state, the last handler letting go of an object.
template <class Predicate>
bool OrluneWaitUntil(Predicate&& holds, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits for a timer of the I/O layer that expires `after` from now. The
// layer hands out expired timers in the order of their deadlines, so a tick
// or time-out that was due before the marker has run when the marker comes
// (give it a margin of some hundred milliseconds, as the workers run
// handlers side by side): "nothing else came" is read once the marker came,
// not after a guessed pause. False when the marker did not come within
// watchdog.
inline bool OrluneWaitIoMarker(std::chrono::milliseconds after,
                               std::chrono::milliseconds watchdog = std::chrono::seconds(60)) {
    struct Fired {
        std::mutex m_lock;
        std::condition_variable m_changed;
        bool m_bFired = false;
    };
    auto fired = std::make_shared<Fired>();
    auto timer = std::make_shared<boost::asio::steady_timer>(COrluneAsioLayer::GetInstance().GetIOService());
    timer->expires_after(after);
    timer->async_wait([fired, timer](const boost::system::error_code&) {
        std::lock_guard<std::mutex> lock(fired->m_lock);
        fired->m_bFired = true;
        fired->m_changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(fired->m_lock);
    return fired->m_changed.wait_for(lock, after + watchdog, [&] { return fired->m_bFired; });
}

// Waits until the capture's files hold a record of that severity whose text
// contains fragment: the logger writes on its own thread, so a record may
// come after the event that caused it was seen.
inline bool OrluneWaitLogged(const COrluneLogCapture& log, std::string_view severity, std::string_view fragment,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return OrluneWaitUntil(
        [&] {
            const auto records = orlune::test::ReadLogRecords(log.GetFolder());
            return std::any_of(records.begin(), records.end(), [&](const COrluneLogRecord& record) {
                return record.strSeverity == severity && record.strText.find(fragment) != std::string::npos;
            });
        },
        timeout);
}
