// The teacher's commands, each turned into one call on the application's
// sink. All run on the classroom queue thread; the sink calls are made
// without the state mutex, since the application may run them synchronously.

#include "BlankScreenData.h"
#include "IDataContainer.h"
#include "OrluneDemoDataImpl.h"
#include "OrluneEventStudentDismissed.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageBlankScreenImage.h"
#include "OrluneMessageBlankScreenText.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageRemoteControlHookCommand.h"
#include "RemoteControlKbdDataImpl.h"
#include "RemoteControlKeyState.h"
#include "RemoteControlMiceData.h"
#include "StudentController.h"

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {
IDemoData::eDisplayOption DisplayOption(std::uint16_t nDisplayOption) {
    return static_cast<IDemoData::eDisplayOption>(nDisplayOption & 0xFF);
}
}  // namespace

std::shared_ptr<IStudentClassroomEvents> CStudentController::ConnectedSink(const char* handler) const {
    if (m_eConnectionState != orlune::eConnected) {
        return nullptr;
    }
    std::shared_ptr<IStudentClassroomEvents> spEvents;
    if (!GetClassroomEvents(spEvents)) {
        orlune::LogError(std::string("CStudentController::") + handler + " - null classroom events handler.");
    }
    return spEvents;
}

void CStudentController::OnMsgStudentDismissed(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        // The dismissal ends the session it came in. The sink is told
        // without the mutex, so a join may begin meanwhile; that one stays.
        const std::uint32_t nSession = m_nSession;
        StopRejoinClassroomsThread();
        auto spEvent = std::dynamic_pointer_cast<COrluneEventStudentDismissed>(message);
        if (!spEvent) {
            orlune::LogError("CStudentController::OnMsgStudentDismissed - invalid input parameter.");
            return;
        }
        std::shared_ptr<IStudentClassroomEvents> spEvents;
        if (GetClassroomEvents(spEvents)) {
            spEvents->OnStudentDismissed(static_cast<orlune::DismissReason>(spEvent->nReason));
        } else {
            orlune::LogError("CStudentController::OnMsgStudentDismissed - null classroom events handler.");
        }
        Lock lock(m_stateMutex);
        if (m_nSession != nSession) {
            return;
        }
        ClassroomPtr spClassroom;
        if (!GetConnectedClassroom(spClassroom)) {
            spClassroom.reset();
        }
        DisconnectClassroom(spClassroom);
    });
}

void CStudentController::OnMsgFrameRequest(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        // The first frame request after a join completes it, when the
        // connector's Connected has not come first.
        Lock lock(m_stateMutex);
        if (m_eConnectionState != orlune::eConnecting) {
            return;
        }
        StopRejoinClassroomsThread();
        SetConnectionState(orlune::eConnected);
    });
}

void CStudentController::OnMsgBlankScreenStartText(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spEvents = ConnectedSink("OnMsgBlankScreenStartText");
        auto spText = std::dynamic_pointer_cast<COrluneMessageBlankScreenText>(message);
        if (!spEvents || !spText) {
            return;
        }
        spEvents->OnAttentionStart(std::make_shared<CBlankScreenData>(
            spText->m_strText, spText->m_strFontName, spText->m_nFontSize, spText->m_nTextColor, spText->m_nBackColor,
            CBlankScreenData::AlignmentFromWire(spText->m_eTextAlign), spText->m_bBold, spText->m_bUnderline,
            spText->m_bItalic));
    });
}

void CStudentController::OnMsgBlankScreenStartImage(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spEvents = ConnectedSink("OnMsgBlankScreenStartImage");
        auto spImage = std::dynamic_pointer_cast<COrluneMessageBlankScreenImage>(message);
        if (!spEvents || !spImage) {
            return;
        }
        spEvents->OnAttentionStart(std::make_shared<CBlankScreenData>(true, spImage->m_strFileName));
    });
}

void CStudentController::OnMsgBlankScreenStop(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgBlankScreenStop")) {
            spEvents->OnAttentionStop();
        }
    });
}

void CStudentController::OnMsgBlockBrowserStart(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgBlockBrowserStart")) {
            spEvents->OnLockWebStart();
        }
    });
}

void CStudentController::OnMsgBlockBrowserStop(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgBlockBrowserStop")) {
            spEvents->OnLockWebStop();
        }
    });
}

void CStudentController::OnMsgLiveViewStart(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgLiveViewStart")) {
            spEvents->OnLiveViewStart();
        }
    });
}

void CStudentController::OnMsgLiveViewStop(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgLiveViewStop")) {
            spEvents->OnLiveViewStop();
        }
    });
}

void CStudentController::OnMsgDemoStart(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spEvents = ConnectedSink("OnMsgDemoStart");
        auto spStart = std::dynamic_pointer_cast<COrluneMessageDemoStart>(message);
        if (!spEvents || !spStart) {
            return;
        }
        m_bDemoRunning = true;
        spEvents->OnDemoStart(std::make_shared<CDemoDataImpl>(DisplayOption(spStart->m_nDisplayOption)));
    });
}

void CStudentController::OnMsgDemoStop(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgDemoStop")) {
            spEvents->OnDemoStop();
        }
    });
}

void CStudentController::OnMsgDemoChanged(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spEvents = ConnectedSink("OnMsgDemoChanged");
        auto spPreferences = std::dynamic_pointer_cast<COrluneMessageDemoSetPreferences>(message);
        if (!spEvents || !spPreferences) {
            return;
        }
        spEvents->OnDemoChanged(std::make_shared<CDemoDataImpl>(DisplayOption(spPreferences->m_nDisplayOption)));
    });
}

void CStudentController::OnMsgDemoMoveCursor(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_bDemoRunning) {
            return;
        }
        auto spMove = std::dynamic_pointer_cast<COrluneMessageDemoMoveCursor>(message);
        if (!spMove) {
            return;
        }
        if (auto spEvents = ConnectedSink("OnMsgDemoMoveCursor")) {
            spEvents->OnDemoSetCursorPosition(spMove->m_nXPosition, spMove->m_nYPosition);
        }
    });
}

void CStudentController::OnEventUpdateFrame(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spFrame = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(message);
        if (!spFrame) {
            return;
        }
        std::unique_ptr<IOrluneImage> pImage;
        {
            // Taken: from here a newer frame queues behind this one.
            std::lock_guard<std::mutex> lock(m_frameMutex);
            if (m_spWaitingFrame == spFrame) {
                m_spWaitingFrame.reset();
            }
            pImage = std::move(spFrame->m_pImage);
        }
        if (!m_bDemoRunning) {
            return;
        }
        if (auto spEvents = ConnectedSink("OnEventUpdateFrame")) {
            spEvents->OnDemoUpdateFrame(std::move(pImage));
        }
    });
}

void CStudentController::OnMsgRemoteControlStart(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgRemoteControlStart")) {
            m_spKeyState->Reset();
            spEvents->OnRemoteControlStart();
        }
    });
}

void CStudentController::OnMsgRemoteControlStop(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgRemoteControlStop")) {
            m_spKeyState->Reset();
            spEvents->OnRemoteControlStop();
        }
    });
}

void CStudentController::OnMsgRemoteControlHookCommand(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spEvents = ConnectedSink("OnMsgRemoteControlHookCommand");
        auto spHook = std::dynamic_pointer_cast<COrluneMessageRemoteControlHookCommand>(message);
        if (!spEvents || !spHook) {
            return;
        }
        switch (spHook->m_eCommandType) {
            case COrluneMessageRemoteControlHookCommand::eKeyboardCommand: {
                auto spKey = std::make_shared<CRemoteControlKbdData>(spHook->m_nKeyScanCode, m_spKeyState);
                if (spKey->ProcessScanCode()) {
                    spEvents->OnKeyEvent(spKey);
                }
                break;
            }
            case COrluneMessageRemoteControlHookCommand::eMouseCommand:
                spEvents->OnMouseEvent(std::make_shared<CRemoteControlMiceData>(
                    spHook->m_nMouseFlags, spHook->GetMouseXPos(), spHook->GetMouseYPos()));
                break;
            default:
                break;
        }
    });
}

void CStudentController::OnMsgShowcaseStart(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgShowcaseStart")) {
            spEvents->OnShowcaseStart();
        }
    });
}

void CStudentController::OnMsgShowcaseStop(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto spEvents = ConnectedSink("OnMsgShowcaseStop")) {
            spEvents->OnShowcaseStop();
        }
    });
}

void CStudentController::OnMsgDataContainer(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spEvents = ConnectedSink("OnMsgDataContainer");
        if (!spEvents) {
            return;
        }
        auto spData = std::dynamic_pointer_cast<IDataContainer>(message);
        if (!spData) {
            orlune::LogError("CStudentController::OnMsgDataContainer - not a DataContainer object.");
            return;
        }
        spEvents->OnDataReceived(spData);
    });
}

void CStudentController::OnMsgControl(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        // Shutting the computer down is for the classroom the student is in,
        // never for a half-made or ended connection.
        auto spEvents = ConnectedSink("OnMsgControl");
        auto spControl = std::dynamic_pointer_cast<COrluneMessageControl>(message);
        if (!spEvents || !spControl) {
            return;
        }
        spEvents->OnControl(spControl->m_eControlCommand);
    });
}
