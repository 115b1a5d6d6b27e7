#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "ITeacherClassroomEvents.h"

// The application's sink for controller tests: records each state report
// with the thread it came on, and lets a test wait for a number of them.
class CStateSink : public ITeacherClassroomEvents {
public:
    using Report = std::pair<orlune::ClassroomState, std::thread::id>;

    void OnStateChanged(orlune::ClassroomState eState) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_vecReports.emplace_back(eState, std::this_thread::get_id());
        m_changed.notify_all();
        // A held sink keeps its caller (under a watchdog) until released.
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_bHeld; });
    }

    void Hold(bool held) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHeld = held;
        m_changed.notify_all();
    }
    void OnStudentJoin(std::shared_ptr<IOrluneEntityUser>) override {}
    void OnStudentLeave(std::shared_ptr<IOrluneEntityUser>) override {}
    void OnDataReceived(std::shared_ptr<IDataContainer>) override {}
    void OnDemoStart(std::shared_ptr<IDemoData>) override {}
    void OnDemoStop() override {}
    void OnDemoChanged(std::shared_ptr<IDemoData>) override {}
    void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage>) override {}
    void OnDemoSetCursorPosition(std::int16_t, std::int16_t) override {}
    void OnThumbnailReceived(std::shared_ptr<IScreenThumbnailResponseData>) override {}
    void OnLiveViewReceived(std::shared_ptr<IScreenLiveViewFrame>) override {}

    std::vector<Report> Reports() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecReports;
    }

    // False when fewer than count reports arrived within the watchdog.
    bool WaitForReports(std::size_t count, std::chrono::seconds watchdog = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] { return m_vecReports.size() >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_vecReports;
    bool m_bHeld = false;
};
