#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "IDataContainer.h"
#include "IOrluneEntityUser.h"
#include "IOrluneImage.h"
#include "IScreenLiveViewFrame.h"
#include "IScreenThumbnailResponseData.h"
#include "ITeacherClassroomEvents.h"
#include "OrluneDemoData.h"

// The application's sink for controller tests: records each state report
// with the thread it came on, and every other call as a short text ("join
// <student id>", "leave <id>", "data <id>", "thumbnail <id>", "liveview
// <id>", "demostart <option>", "demochanged <option>", "demostop", "cursor
// <x>,<y>", "frame <width>"), and lets a test wait for them. State reports
// (all, or those of one state) and demo frames can be held, keeping their
// caller (under a watchdog) until released.
class CStateSink : public ITeacherClassroomEvents {
public:
    using Report = std::pair<orlune::ClassroomState, std::thread::id>;
    using Events = std::vector<std::string>;

    void OnStateChanged(orlune::ClassroomState eState) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_vecReports.emplace_back(eState, std::this_thread::get_id());
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_bHeld && m_heldState != eState; });
    }

    void Hold(bool held) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHeld = held;
        m_changed.notify_all();
    }
    // Holds only the reports of that state; another call replaces it.
    void HoldState(std::optional<orlune::ClassroomState> state) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_heldState = state;
        m_changed.notify_all();
    }
    void HoldFrames(bool held) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bFramesHeld = held;
        m_changed.notify_all();
    }

    void OnStudentJoin(std::shared_ptr<IOrluneEntityUser> spUser) override { Add("join " + spUser->GetId(), spUser); }
    void OnStudentLeave(std::shared_ptr<IOrluneEntityUser> spUser) override { Add("leave " + spUser->GetId(), spUser); }
    void OnDataReceived(std::shared_ptr<IDataContainer> spData) override { Add("data " + spData->GetId()); }
    void OnDemoStart(std::shared_ptr<IDemoData> spData) override {
        Add("demostart " + std::to_string(spData->GetDisplayOption()));
    }
    void OnDemoStop() override { Add("demostop"); }
    void OnDemoChanged(std::shared_ptr<IDemoData> spData) override {
        Add("demochanged " + std::to_string(spData->GetDisplayOption()));
    }
    void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pFrame) override {
        Add("frame " + std::to_string(pFrame ? pFrame->GetWidth() : 0));
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_bFramesHeld; });
    }
    void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) override {
        Add("cursor " + std::to_string(x) + "," + std::to_string(y));
    }
    void OnThumbnailReceived(std::shared_ptr<IScreenThumbnailResponseData> spThumbnail) override {
        Add("thumbnail " + spThumbnail->GetId());
    }
    void OnLiveViewReceived(std::shared_ptr<IScreenLiveViewFrame> spFrame) override {
        Add("liveview " + spFrame->GetId());
    }

    std::vector<Report> Reports() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecReports;
    }
    Events GetEvents() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecEvents;
    }
    // Forgets the events so far.
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecEvents.clear();
    }
    // The student of every join and leave, in order.
    std::vector<std::shared_ptr<IOrluneEntityUser>> Students() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecStudents;
    }

    // False when fewer than count reports arrived within the watchdog.
    bool WaitForReports(std::size_t count, std::chrono::seconds watchdog = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] { return m_vecReports.size() >= count; });
    }
    // False when fewer than count events arrived within the watchdog.
    bool WaitForEvents(std::size_t count, std::chrono::milliseconds watchdog = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] { return m_vecEvents.size() >= count; });
    }
    // False when no event equal to text arrived within the watchdog.
    bool WaitForEvent(const std::string& text, std::chrono::seconds watchdog = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] {
            for (const auto& event : m_vecEvents) {
                if (event == text) {
                    return true;
                }
            }
            return false;
        });
    }

private:
    void Add(std::string text, std::shared_ptr<IOrluneEntityUser> student = {}) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecEvents.push_back(std::move(text));
        if (student) {
            m_vecStudents.push_back(std::move(student));
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_vecReports;
    Events m_vecEvents;
    std::vector<std::shared_ptr<IOrluneEntityUser>> m_vecStudents;
    bool m_bHeld = false;
    std::optional<orlune::ClassroomState> m_heldState;
    bool m_bFramesHeld = false;
};
