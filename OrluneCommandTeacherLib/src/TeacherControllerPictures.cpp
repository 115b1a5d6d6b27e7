#include "IOrluneEntityInfo.h"
#include "IOrluneFeature.h"
#include "IOrluneFeatureManager.h"
#include "IOrluneImage.h"
#include "OrluneDemoDataImpl.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneNetworkConverter.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "TeacherController.h"
#include "TeacherLogText.h"

// Pictures between the students and the application: frame requests out,
// thumbnails and live-view frames in, and the showcase's demo events.

namespace {

std::string SeparatedText(const char* operation, const char* separator, const char* reason) {
    return std::string(orlune::teacher::kControllerClass) + operation + separator + reason;
}

IDemoData::eDisplayOption DisplayOption(std::uint16_t option) {
    // Only the low byte is a display option.
    return static_cast<IDemoData::eDisplayOption>(static_cast<std::uint8_t>(option));
}

}  // namespace

void CTeacherController::OnMsgFrameRequest(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto classroom = GetStartedClassroom();
        if (!classroom) {
            orlune::LogError(SeparatedText("OnMsgFrameRequest", " - ", "classroom is not started."));
            return;
        }
        if (!m_spClassConnectorManager) {
            orlune::LogError(SeparatedText("OnMsgFrameRequest", " - ", "no m_spClassConnectorManager."));
            return;
        }
        Students students;
        if (!classroom->GetUsers(orlune::eClassroomFilterConnected, students) || students.empty()) {
            return;
        }
        if (!m_spClassConnectorManager->SendData(students, message)) {
            orlune::LogError(SeparatedText("OnMsgFrameRequest", " - ", "send data failed."));
        }
    });
}

std::shared_ptr<IOrluneEntityUser> CTeacherController::GetPictureSender(std::uint16_t mcsUserId, std::uint32_t address,
                                                                        const char* name) const {
    std::shared_ptr<IOrluneEntityUser> student;
    if (!GetClassroomUser(mcsUserId, student) || !student) {
        if (m_partedLinks.HasParted(mcsUserId)) {
            // Sent before the student was turned away or let go, on a
            // connection apart from its link: normal use, not a fault.
            ORLUNE_LOG_LIMITED(orlune::eInfo, SeparatedText(name, " - ", "picture for user ") +
                                                  std::to_string(mcsUserId) + " from " +
                                                  orlune::ip_address_to_string(address) +
                                                  " dropped: its link was refused, dismissed or left.");
            return {};
        }
        ORLUNE_LOG_LIMITED(orlune::eError, SeparatedText(name, " ", "cannot get the users in class"));
        return {};
    }
    // The picture connection names its student itself; only the address it
    // came from ties it to the student's classroom link.
    const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
    if (!info || !student->GetConnected() || info->GetIPAddress() != address) {
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           SeparatedText(name, " - ", "picture for user ") + std::to_string(mcsUserId) + " from " +
                               orlune::ip_address_to_string(address) + ", not the student's link, dropped.");
        return {};
    }
    return student;
}

template <class Picture, class Deliver>
void CTeacherController::OnPictureReceived(const MessagePtr& message, const PictureTexts& texts, Deliver&& deliver) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto picture = std::dynamic_pointer_cast<Picture>(message);
        if (!picture) {
            orlune::LogError(SeparatedText(texts.m_name, " - ", texts.m_nullObject));
            return;
        }
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!GetClassroomEvents(events)) {
            orlune::LogError(SeparatedText(texts.m_name, " - ", "null classroom events handler."));
            return;
        }
        if (!GetStartedClassroom()) {
            orlune::LogError(SeparatedText(texts.m_name, texts.m_noClassroomSeparator, "no started clasroom"));
            return;
        }
        const auto student = GetPictureSender(picture->GetMCSId(), picture->m_nIPAddress, texts.m_name);
        if (!student) {
            return;
        }
        picture->m_strId = student->GetId();
        deliver(*events, picture);
    });
}

void CTeacherController::OnMsgScreenFrameReceived(const MessagePtr& message) {
    OnPictureReceived<COrluneMessageFrameSend>(
        message, {"OnMsgScreenFrameReceived", "null thumbnail object.", " "},
        [](ITeacherClassroomEvents& events, const auto& frame) { events.OnThumbnailReceived(frame); });
}

bool CTeacherController::IsLiveViewShowing(const std::string& studentId) const {
    const auto features = GetFeatureManager();
    std::shared_ptr<IOrluneFeature> liveView;
    if (!features || !features->Get(orlune::eFeatureLiveView, liveView) || !liveView ||
        liveView->GetRunningState() != static_cast<std::uint32_t>(orlune::eStarted)) {
        return false;
    }
    std::shared_ptr<IOrluneEntity> held;
    return liveView->GetUser(studentId, held) && held != nullptr;
}

void CTeacherController::OnMsgLiveViewFrameReceived(const MessagePtr& message) {
    OnPictureReceived<COrluneMessageLiveViewFrameSend>(
        message, {"OnMsgLiveViewFrameReceived", "null live view object.", " - "},
        [this](ITeacherClassroomEvents& events, const auto& frame) {
            // A student sends live-view frames only while asked to; any
            // other is dropped before it is decoded and shown.
            if (!IsLiveViewShowing(frame->m_strId)) {
                orlune::LogDebug(SeparatedText("OnMsgLiveViewFrameReceived", " - ", "live view of ") + frame->m_strId +
                                 " is not running; frame dropped.");
                return;
            }
            events.OnLiveViewReceived(frame);
        });
}

void CTeacherController::OnMsgDemoStart(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto start = std::dynamic_pointer_cast<COrluneMessageDemoStart>(message);
        if (!start) {
            return;
        }
        const std::shared_ptr<IDemoData> data = std::make_shared<CDemoDataImpl>(DisplayOption(start->m_nDisplayOption));
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!GetClassroomEvents(events)) {
            orlune::LogError(SeparatedText("OnMsgDemoStart", " - ", "null classroom events handler."));
            return;
        }
        events->OnDemoStart(data);
    });
}

void CTeacherController::OnMsgDemoChanged(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto change = std::dynamic_pointer_cast<COrluneMessageDemoSetPreferences>(message);
        if (!change) {
            return;
        }
        const std::shared_ptr<IDemoData> data =
            std::make_shared<CDemoDataImpl>(DisplayOption(change->m_nDisplayOption));
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!GetClassroomEvents(events)) {
            orlune::LogError(SeparatedText("OnMsgDemoChanged", " - ", "null classroom events handler."));
            return;
        }
        events->OnDemoChanged(data);
    });
}

// In every classroom state: a showcase that ends while the classroom stops
// still ends in the application.
void CTeacherController::OnMsgDemoStop(const MessagePtr&) {
    ORLUNE_GUARDED_VOID([&] {
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!GetClassroomEvents(events)) {
            orlune::LogError(SeparatedText("OnMsgDemoStop", " - ", "null classroom events handler."));
            return;
        }
        events->OnDemoStop();
    });
}

void CTeacherController::OnEventDemoScreenTooLarge(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        const auto event = std::dynamic_pointer_cast<COrluneEventGlobal>(message);
        if (!event || event->nType != COrluneDemoSenderEngine::kScreenTooLargeEvent ||
            m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto features = GetFeatureManager();
        std::shared_ptr<IOrluneFeature> demo;
        Students students;
        if (!features || !features->Get(orlune::eFeatureDemo, demo) || !demo ||
            demo->GetRunningState() != static_cast<std::uint32_t>(orlune::eStarted) || !demo->GetUsers(students) ||
            students.empty()) {
            // Ended meanwhile: stopped by the teacher, left by its last
            // student, or ended by an earlier report of the same sender.
            return;
        }
        orlune::LogWarning(SeparatedText("OnEventDemoScreenTooLarge", " - ",
                                         "the teacher's screen grew too large to send as a demo; the demo is ended."));
        if (m_spClassConnectorManager && !m_spClassConnectorManager->StopCommand(orlune::eFeatureDemo, students)) {
            orlune::LogError(SeparatedText("OnEventDemoScreenTooLarge", " - ", "the demo's stop failed."));
        }
        // Not the feature's own stop: it goes through the teacher manager,
        // whose owner may be waiting for this thread. A feature left without
        // students is stopped, as after its last student's leave.
        for (const auto& student : students) {
            demo->RemoveUser(student);
        }
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!GetClassroomEvents(events)) {
            orlune::LogError(SeparatedText("OnEventDemoScreenTooLarge", " - ", "null classroom events handler."));
            return;
        }
        events->OnDemoStop();
    });
}

void CTeacherController::OnMsgDemoMoveCursor(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto cursor = std::dynamic_pointer_cast<COrluneMessageDemoMoveCursor>(message);
        if (!cursor) {
            orlune::LogError(SeparatedText("OnMsgDemoMoveCursor", " - ", "null demo cursor object."));
            return;
        }
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!GetClassroomEvents(events)) {
            orlune::LogError(SeparatedText("OnMsgDemoMoveCursor", " - ", "null classroom events handler."));
            return;
        }
        events->OnDemoSetCursorPosition(cursor->m_nXPosition, cursor->m_nYPosition);
    });
}

void CTeacherController::OnEventUpdateFrame(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto update = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(message);
        if (!update) {
            return;
        }
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!GetClassroomEvents(events)) {
            orlune::LogError(SeparatedText("OnEventUpdateFrame", " - ", "null classroom events handler."));
            return;
        }
        events->OnDemoUpdateFrame(std::move(update->m_pImage));
    });
}
