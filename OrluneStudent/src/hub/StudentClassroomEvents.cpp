#include "hub/StudentClassroomEvents.h"

#include <string>

#include "IOrluneImage.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "ipc/XPCManager.h"

namespace orlune {

CStudentClassroomEvents::CStudentClassroomEvents(const std::shared_ptr<IStudentClassroomHub>& spHub)
    : m_wpHub(spHub), m_spState(std::make_shared<CHopState>()) {
    if (!spHub) {
        LogError("nil pClassroomManager in CStudentClassroomEvents ctor!");
    }
}

CStudentClassroomEvents::~CStudentClassroomEvents() {
    Close();
}

void CStudentClassroomEvents::Close() {
    {
        std::lock_guard<std::mutex> lock(m_spState->lock);
        m_spState->bClosed = true;
    }
    m_spState->cvHops.notify_all();
}

bool CStudentClassroomEvents::IsClosed() const {
    std::lock_guard<std::mutex> lock(m_spState->lock);
    return m_spState->bClosed;
}

std::shared_ptr<IStudentClassroomHub> CStudentClassroomEvents::LockHub() const {
    if (IsClosed()) {
        return nullptr;
    }
    return m_wpHub.lock();
}

void CStudentClassroomEvents::Queued(const char* pszEvent, HubCall call) {
    auto spHub = LockHub();
    if (!spHub) {
        return;
    }
    auto spState = m_spState;
    const bool bPosted = COrluneMainQueue::Post([spState, spHub, call = std::move(call)] {
        {
            std::lock_guard<std::mutex> lock(spState->lock);
            if (spState->bClosed) {
                return;
            }
        }
        ORLUNE_GUARDED_VOID([&] { call(*spHub); });
    });
    if (!bPosted) {
        LogError(std::string("CStudentClassroomEvents::") + pszEvent + " - the main queue took nothing");
    }
}

void CStudentClassroomEvents::Waited(const char* pszEvent, HubCall call) {
    auto spHub = LockHub();
    if (!spHub) {
        return;
    }
    if (COrluneMainQueue::IsMainThread()) {
        LogError(std::string("CStudentClassroomEvents::") + pszEvent + " - refused on the main thread");
        return;
    }
    auto spState = m_spState;
    auto spDone = std::make_shared<bool>(false);
    const bool bPosted = COrluneMainQueue::Post([spState, spHub, spDone, call = std::move(call)] {
        {
            std::lock_guard<std::mutex> lock(spState->lock);
            if (spState->bClosed) {
                return;
            }
        }
        ORLUNE_GUARDED_VOID([&] { call(*spHub); });
        {
            std::lock_guard<std::mutex> lock(spState->lock);
            *spDone = true;
        }
        spState->cvHops.notify_all();
    });
    if (!bPosted) {
        LogError(std::string("CStudentClassroomEvents::") + pszEvent + " - the main queue took nothing");
        return;
    }
    // The hop holds its own references; the hub is let go before waiting so
    // that the wait never keeps it alive on this thread.
    spHub.reset();
    std::unique_lock<std::mutex> lock(spState->lock);
    spState->cvHops.wait(lock, [&] { return *spDone || spState->bClosed; });
}

std::uint64_t CStudentClassroomEvents::CountConnectionReport() {
    std::lock_guard<std::mutex> lock(m_spState->lock);
    return ++m_spState->nConnectionReports;
}

void CStudentClassroomEvents::OnStateChanged(orlune::ConnectionState eState) {
    // The core may undo a join while its report waits for the main thread;
    // the hub is told so, as the classroom the report names may be gone.
    const std::uint64_t nReport = CountConnectionReport();
    Queued("OnStateChanged", [eState, nReport, spState = m_spState](IStudentClassroomHub& hub) {
        bool bOvertaken = false;
        {
            std::lock_guard<std::mutex> lock(spState->lock);
            bOvertaken = spState->nConnectionReports != nReport;
        }
        if (bOvertaken) {
            hub.connectionStateOvertaken(eState);
        } else {
            hub.connectionStateChanged(eState);
        }
    });
}

void CStudentClassroomEvents::OnClassroomAvailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) {
    Queued("OnClassroomAvailable",
           [spClassroom = std::move(spClassroom)](IStudentClassroomHub& hub) { hub.addClassroom(spClassroom); });
}

void CStudentClassroomEvents::OnClassroomUnavailable(std::shared_ptr<IOrluneEntityClassroom> spClassroom) {
    Queued("OnClassroomUnavailable",
           [spClassroom = std::move(spClassroom)](IStudentClassroomHub& hub) { hub.removeClassroom(spClassroom); });
}

void CStudentClassroomEvents::OnStudentDismissed(orlune::DismissReason eReason) {
    CountConnectionReport();
    Queued("OnStudentDismissed", [eReason](IStudentClassroomHub& hub) { hub.studentDismissedForReason(eReason); });
}

void CStudentClassroomEvents::OnAttentionStart(std::shared_ptr<IBlankScreenData> spData) {
    Queued("OnAttentionStart",
           [spData = std::move(spData)](IStudentClassroomHub& hub) { hub.blankScreenStarted(spData); });
}

void CStudentClassroomEvents::OnAttentionStop() {
    Queued("OnAttentionStop", [](IStudentClassroomHub& hub) { hub.blankScreenStoped(); });
}

void CStudentClassroomEvents::OnLockWebStart() {
    Queued("OnLockWebStart", [](IStudentClassroomHub& hub) { hub.startBlockBrowser(); });
}

void CStudentClassroomEvents::OnLockWebStop() {
    Queued("OnLockWebStop", [](IStudentClassroomHub& hub) { hub.stopBlockBrowser(); });
}

void CStudentClassroomEvents::OnDemoStart(std::shared_ptr<IDemoData> spData) {
    Waited("OnDemoStart", [spData = std::move(spData)](IStudentClassroomHub& hub) { hub.demoStarted(spData); });
}

void CStudentClassroomEvents::OnDemoStop() {
    Waited("OnDemoStop", [](IStudentClassroomHub& hub) { hub.demoStopped(); });
}

void CStudentClassroomEvents::OnDemoChanged(std::shared_ptr<IDemoData> spData) {
    Waited("OnDemoChanged", [spData = std::move(spData)](IStudentClassroomHub& hub) { hub.demoChanged(spData); });
}

void CStudentClassroomEvents::OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pImage) {
    std::shared_ptr<IOrluneImage> spImage(std::move(pImage));
    Waited("OnDemoUpdateFrame",
           [spImage = std::move(spImage)](IStudentClassroomHub& hub) { hub.updateDemoFrame(spImage); });
}

void CStudentClassroomEvents::OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) {
    Waited("OnDemoSetCursorPosition", [x, y](IStudentClassroomHub& hub) { hub.setDemoCursor(x, y); });
}

void CStudentClassroomEvents::OnKeyEvent(std::shared_ptr<IRemoteControlKbdData> spData) {
    Waited("OnKeyEvent", [spData = std::move(spData)](IStudentClassroomHub& hub) { hub.keyEvent(spData); });
}

void CStudentClassroomEvents::OnMouseEvent(std::shared_ptr<IRemoteControlMiceData> spData) {
    if (auto spHub = LockHub()) {
        ORLUNE_GUARDED_VOID([&] { spHub->mouseEvent(spData); });
    }
}

void CStudentClassroomEvents::OnRemoteControlStart() {
    Queued("OnRemoteControlStart", [](IStudentClassroomHub& hub) { hub.startSendScreenRemoteControl(); });
}

void CStudentClassroomEvents::OnRemoteControlStop() {
    Queued("OnRemoteControlStop", [](IStudentClassroomHub& hub) { hub.stopSendScreenRemoteControl(); });
}

void CStudentClassroomEvents::OnShowcaseStart() {
    Queued("OnShowcaseStart", [](IStudentClassroomHub& hub) { hub.startSendScreenShowcase(); });
}

void CStudentClassroomEvents::OnShowcaseStop() {
    Queued("OnShowcaseStop", [](IStudentClassroomHub& hub) { hub.stopSendScreenShowcase(); });
}

void CStudentClassroomEvents::OnLiveViewStart() {
    Queued("OnLiveViewStart", [](IStudentClassroomHub& hub) { hub.startLiveView(); });
}

void CStudentClassroomEvents::OnLiveViewStop() {
    Queued("OnLiveViewStop", [](IStudentClassroomHub& hub) { hub.stopLiveView(); });
}

void CStudentClassroomEvents::OnDataReceived(std::shared_ptr<IDataContainer> /*spData*/) {
    // Teacher data containers are not acted on.
}

void CStudentClassroomEvents::OnControl(orlune::ControlCommand eCommand) {
    const std::string strValue = std::to_string(static_cast<std::uint32_t>(eCommand));
    auto send = [strValue] {
        XPCManager::SendMessage(strValue, kControlKey, kDaemonService, false, [](const COrluneIPCMessage&) {});
    };
    if (!COrluneMainQueue::Post(send)) {
        // The computer is about to go down or restart: the command must not
        // depend on the main queue still taking work.
        send();
    }
}

}  // namespace orlune
