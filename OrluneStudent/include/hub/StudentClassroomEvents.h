#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "IStudentClassroomEvents.h"
#include "hub/IStudentClassroomHub.h"

namespace orlune {

// The student application's sink for the student core: each event moves to
// the main thread and becomes one call on the hub.
//
// Hops: "queued" events are posted to the main queue and reach the hub in
// the order the core raised them; "waited" events (the demo events and keys)
// are posted and the core's thread waits until the hub has run them; mouse
// events go to the hub at once on the core's thread; power commands go to
// the daemon ("control" to "com.zelto.studentdaemon"), never to the hub;
// data containers are dropped.
//
// The bridge keeps a weak reference to the hub (the hub owns the bridge) and
// each hop holds the hub and the event's data until it has run. Made with a
// null hub it logs an ERROR line and drops every event except power commands.
//
// Close (main thread, before the core is stopped): every waited call still
// waiting returns at once without its hub call, and every later event is
// dropped, so a core thread blocked in a hop can never hold up the join of
// the core's threads that Stop performs. A waited call made on the main
// thread itself is refused with an ERROR line (it would wait for itself).
class CStudentClassroomEvents : public IStudentClassroomEvents {
public:
    static constexpr const char* kDaemonService = "com.zelto.studentdaemon";
    static constexpr const char* kControlKey = "control";

    explicit CStudentClassroomEvents(const std::shared_ptr<IStudentClassroomHub>& spHub);
    ~CStudentClassroomEvents() override;

    void Close();
    bool IsClosed() const;

    void OnStateChanged(orlune::ConnectionState eState) override;
    void OnClassroomAvailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) override;
    void OnClassroomUnavailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) override;
    void OnStudentDismissed(orlune::DismissReason eReason) override;
    void OnAttentionStart(std::shared_ptr<IBlankScreenData> spData) override;
    void OnAttentionStop() override;
    void OnLockWebStart() override;
    void OnLockWebStop() override;
    void OnDemoStart(std::shared_ptr<IDemoData> spData) override;
    void OnDemoStop() override;
    void OnDemoChanged(std::shared_ptr<IDemoData> spData) override;
    void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pImage) override;
    void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) override;
    void OnKeyEvent(std::shared_ptr<IRemoteControlKbdData> spData) override;
    void OnMouseEvent(std::shared_ptr<IRemoteControlMiceData> spData) override;
    void OnRemoteControlStart() override;
    void OnRemoteControlStop() override;
    void OnShowcaseStart() override;
    void OnShowcaseStop() override;
    void OnLiveViewStart() override;
    void OnLiveViewStop() override;
    void OnDataReceived(std::shared_ptr<IDataContainer> spData) override;
    void OnControl(orlune::ControlCommand eCommand) override;

private:
    using HubCall = std::function<void(IStudentClassroomHub&)>;

    // The hub while the bridge is open; null (and nothing to do) otherwise.
    std::shared_ptr<IStudentClassroomHub> LockHub() const;
    void Queued(const char* pszEvent, HubCall call);
    void Waited(const char* pszEvent, HubCall call);
    // Numbers a state change or dismissal in the order the core raised it.
    std::uint64_t CountConnectionReport();

    // Shared with every hop, which may run after the bridge is gone.
    struct CHopState {
        std::mutex lock;
        std::condition_variable cvHops;
        bool bClosed = false;
        // Connection reports (state changes and dismissals) raised so far.
        std::uint64_t nConnectionReports = 0;
    };

    std::weak_ptr<IStudentClassroomHub> m_wpHub;
    std::shared_ptr<CHopState> m_spState;
};

}  // namespace orlune
