#include "OrluneEventConnectionState.h"
#include "OrluneGuard.h"
#include "OrluneMessageBase.h"
#include "TeacherController.h"

// The two queue handlers: each message goes to the one handler of its type;
// a type without one is dropped without a word.

void CTeacherController::ProcessDiscoveryMessageQueue(const MessagePtr& message) {
    m_discoveryGauge.m_nQueued.fetch_sub(1);
    ORLUNE_GUARDED_VOID([&] {
        if (!m_bStarted.load() || !message) {
            return;
        }
        switch (message->GetMsgType()) {
            case orlune::eStudentAnnounce:
                OnMsgStudentAnnounce(message);
                break;
            case orlune::eStudentConnectRequest:
                OnMsgStudentRequestConnection(message);
                break;
            default:
                break;
        }
    });
}

void CTeacherController::ProcessClassroomMessageQueue(const MessagePtr& queued) {
    m_classroomGauge.m_nQueued.fetch_sub(1);
    std::uint16_t user = 0;
    if (queued && CTeacherKeptMessages::GetUser(*queued, user)) {
        m_keptMessages.Release(user);
    }
    ORLUNE_GUARDED_VOID([&] {
        MessagePtr message = queued;
        if (message && message->GetMsgType() == orlune::eEventUpdateFrame) {
            // The queued frame only holds the place of the newest one.
            std::lock_guard<std::mutex> lock(m_frameMutex);
            message = std::move(m_spPendingFrame);
        }
        if (!m_bStarted.load() || !message) {
            return;
        }
        switch (message->GetMsgType()) {
            case orlune::eFrameRequest:
                OnMsgFrameRequest(message);
                break;
            case orlune::eFrameSend:
                OnMsgScreenFrameReceived(message);
                break;
            case orlune::eLiveViewFrameSend:
                OnMsgLiveViewFrameReceived(message);
                break;
            case orlune::eDemoStart:
                OnMsgDemoStart(message);
                break;
            case orlune::eDemoStop:
                OnMsgDemoStop(message);
                break;
            case orlune::eDemoSetPreferences:
                OnMsgDemoChanged(message);
                break;
            case orlune::eDemoMoveCursor:
                OnMsgDemoMoveCursor(message);
                break;
            case orlune::eStudentData:
                OnMsgStudentData(message);
                break;
            case orlune::eDataContainer:
                OnMsgDataContainer(message);
                break;
            case orlune::eEventNetworkError:
                OnMsgNetworkError(message);
                break;
            case orlune::eEventConnectionState:
                OnEventConnectionState(message);
                break;
            case orlune::eEventStudentLeave:
                OnMsgStudentLeave(message);
                break;
            case orlune::eEventUpdateFrame:
                OnEventUpdateFrame(message);
                break;
            case orlune::eEventGlobal:
                OnEventDemoScreenTooLarge(message);
                break;
            default:
                break;
        }
    });
}
