#pragma once

// A recording application sink for the student controller's tests.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IBlankScreenData.h"
#include "IOrluneImage.h"
#include "IOrluneEntityClassroom.h"
#include "IRemoteControlKbdData.h"
#include "IRemoteControlMiceData.h"
#include "IStudentClassroomEvents.h"
#include "OrluneDemoData.h"

using Events = std::vector<std::string>;
constexpr auto kWait = std::chrono::seconds(30);

// Records every sink call as a short text. OnDemoStart, OnDemoUpdateFrame
// and OnStudentDismissed can be held, as the application holds them while
// its main thread shows the demo, a frame or the dismissal.
class CRecordingSink : public IStudentClassroomEvents {
public:
    void OnStateChanged(orlune::ConnectionState eState) override { Add("State:" + std::to_string(eState)); }
    void OnClassroomAvailable(std::shared_ptr<IOrluneEntityClassroom> sp) override { Add("Available:" + sp->GetId()); }
    void OnClassroomUnavailable(std::shared_ptr<IOrluneEntityClassroom> sp) override {
        Add("Unavailable:" + sp->GetId());
    }
    void OnStudentDismissed(orlune::DismissReason eReason) override {
        AddAndHold("Dismissed:" + std::to_string(eReason), m_bHoldDismissed);
    }
    void OnAttentionStart(std::shared_ptr<IBlankScreenData> sp) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_spAttention = sp;
        }
        Add("AttentionStart:" + std::to_string(sp->GetAlignment()));
    }
    void OnAttentionStop() override { Add("AttentionStop"); }
    void OnLockWebStart() override { Add("LockWebStart"); }
    void OnLockWebStop() override { Add("LockWebStop"); }
    void OnDemoStart(std::shared_ptr<IDemoData> sp) override {
        AddAndHold("DemoStart:" + std::to_string(sp->GetDisplayOption()), m_bHoldDemoStart);
    }
    void OnDemoStop() override { Add("DemoStop"); }
    void OnDemoChanged(std::shared_ptr<IDemoData> sp) override {
        Add("DemoChanged:" + std::to_string(sp->GetDisplayOption()));
    }
    // "DemoFrame:<width>"; a held frame stays alive until the hold ends, as
    // the frame an application is still drawing.
    void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pImage) override {
        AddAndHold("DemoFrame:" + std::to_string(pImage ? pImage->GetWidth() : 0), m_bHoldDemoFrame);
    }
    void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) override {
        Add("Cursor:" + std::to_string(x) + "," + std::to_string(y));
    }
    void OnKeyEvent(std::shared_ptr<IRemoteControlKbdData> sp) override {
        bool ctrl = false, alt = false, shift = false;
        sp->GetSpecialKeys(ctrl, alt, shift);
        Add("Key:" + std::to_string(sp->GetScanCode()) + (sp->GetState() ? "+" : "-") + (ctrl ? "C" : "") +
            (shift ? "S" : ""));
    }
    void OnMouseEvent(std::shared_ptr<IRemoteControlMiceData> sp) override {
        Add("Mouse:" + std::to_string(sp->GetMouseXPos()) + "," + std::to_string(sp->GetMouseYPos()));
    }
    void OnRemoteControlStart() override { Add("RemoteControlStart"); }
    void OnRemoteControlStop() override { Add("RemoteControlStop"); }
    void OnShowcaseStart() override { Add("ShowcaseStart"); }
    void OnShowcaseStop() override { Add("ShowcaseStop"); }
    void OnLiveViewStart() override { Add("LiveViewStart"); }
    void OnLiveViewStop() override { Add("LiveViewStop"); }
    void OnDataReceived(std::shared_ptr<IDataContainer>) override { Add("Data"); }
    void OnControl(orlune::ControlCommand eCommand) override { Add("Control:" + std::to_string(eCommand)); }

    bool WaitFor(const std::string& event, std::chrono::milliseconds timeout = kWait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] {
            for (const auto& e : m_events) {
                if (e == event) {
                    return true;
                }
            }
            return false;
        });
    }
    // What the last OnAttentionStart handed over.
    std::shared_ptr<IBlankScreenData> LastAttention() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_spAttention;
    }
    // The events recorded since the last Take, and forgets them.
    Events Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        Events events;
        events.swap(m_events);
        return events;
    }
    void HoldDemoStart(bool hold) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHoldDemoStart = hold;
        m_changed.notify_all();
    }
    void HoldDemoFrame(bool hold) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHoldDemoFrame = hold;
        m_changed.notify_all();
    }
    void HoldDismissed(bool hold) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHoldDismissed = hold;
        m_changed.notify_all();
    }

private:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
    }
    // Records the event and, in the same hold of the mutex, looks at the
    // flag: a hold set once the event was seen holds the next call only.
    void AddAndHold(const std::string& event, const bool& hold) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !hold; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Events m_events;
    bool m_bHoldDemoStart = false;
    bool m_bHoldDismissed = false;
    bool m_bHoldDemoFrame = false;
    std::shared_ptr<IBlankScreenData> m_spAttention;
};
