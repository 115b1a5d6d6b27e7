#include "IOrluneEntityInfo.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageStudentData.h"
#include "OrluneNetworkConverter.h"
#include "TeacherController.h"
#include "TeacherLogText.h"

// A student's way through the running classroom: its identity report makes
// it a connected student (or gets it dismissed), its leave disconnects it,
// and its data containers reach the application with its id.

namespace {

using orlune::teacher::ForLog;

using orlune::teacher::ControllerText;

}  // namespace

void CTeacherController::OnMsgStudentData(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto data = std::dynamic_pointer_cast<COrluneMessageStudentData>(message);
        const auto classroom = GetStartedClassroom();
        std::shared_ptr<IOrluneClassroomManager> repository;
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!data || !classroom || !GetClassroomManager(repository) || !GetClassroomEvents(events)) {
            orlune::LogError(ControllerText("OnMsgStudentData", "invalid internal state."));
            return;
        }
        // The id is the link's own (the connector puts it there), never what
        // the student claims.
        const std::uint16_t mcsId = data->m_nMCSId;
        if (m_banManager.IsStudentBanned(data->m_nIPAddress, data->m_strMachineId)) {
            ORLUNE_LOG_LIMITED(orlune::eInfo,
                               "Dismissing Student [" + ForLog(data->m_strMachineName) + "] with reason: " +
                                   std::to_string(static_cast<std::uint32_t>(orlune::eDismissTemporary)));
            DismissFromNetwork(mcsId, orlune::eDismissTemporary);
            return;
        }
        auto student = GetStudent(data->m_strMachineId, data->m_strMachineName);
        const bool found = student != nullptr;
        if (!found) {
            // Only an open classroom takes computers it does not know; the
            // others are joined by code, which makes the computer known.
            if (!classroom->GetOpenEnrollment()) {
                ORLUNE_LOG_LIMITED(orlune::eInfo, ControllerText("OnMsgStudentData", "unknown computer ") +
                                                      ForLog(data->m_strMachineName) + "[" +
                                                      orlune::ip_address_to_string(data->m_nIPAddress) +
                                                      "] refused: the classroom is not open to everyone.");
                DismissFromNetwork(mcsId, orlune::eDismissGeneric);
                return;
            }
            if (!repository->CreateUser(student) || !student) {
                orlune::LogError(ControllerText("OnMsgStudentData", "failed to create student object."));
                DismissFromNetwork(mcsId, orlune::eDismissGeneric);
                return;
            }
            if (!classroom->AddUser(student)) {
                orlune::LogError(ControllerText("OnMsgStudentData", "failed to add student in classroom."));
                DismissFromNetwork(mcsId, orlune::eDismissGeneric);
                return;
            }
        }
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (!info) {
            orlune::LogError(ControllerText("OnMsgStudentData", "can't update student info properties."));
        } else {
            if (!info->GetMachineId().empty() && info->GetMachineId() != data->m_strMachineId) {
                DismissFromNetwork(mcsId, orlune::eDismissGeneric);
                return;
            }
            // An id still held by another student is stale (ids are reused):
            // the newcomer alone may be found by it.
            Students students;
            classroom->GetUsers(orlune::eClassroomFilterAll, students);
            for (const auto& other : students) {
                const auto otherInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(other);
                if (other != student && otherInfo && otherInfo->GetMCSId() == mcsId) {
                    otherInfo->SetMCSId(0);
                }
            }
            info->SetMCSId(mcsId);
            info->SetMachineName(data->m_strMachineName);
            info->SetMachineId(data->m_strMachineId);
            info->SetOSName(data->m_strOSName);
            info->SetAppVersion(data->m_strAppVersion);
            info->SetAppBuild(data->m_nAppBuild);
            info->SetAppType(static_cast<orlune::ApplicationType>(data->m_nAppType));
            info->SetIPAddress(data->m_nIPAddress);
            info->SetMACAddress(data->m_nMACAddress);
        }
        student->SetUsername(data->m_strUsername);
        student->SetNickname(data->m_strNickname);
        student->SetConnected(true);
        if (found) {
            repository->UpdateClassroom(classroom);
        }
        events->OnStudentJoin(student);
    });
}

void CTeacherController::OnMsgStudentLeave(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto leave = std::dynamic_pointer_cast<COrluneEventStudentLeave>(message);
        if (!leave) {
            orlune::LogError(ControllerText("OnMsgStudentLeave", "null spEventStudentLeave."));
            return;
        }
        DisconnectUserFromStartedClassroom(leave->m_userId);
    });
}

void CTeacherController::OnMsgDataContainer(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto container = std::dynamic_pointer_cast<COrluneMessageDataContainer>(message);
        if (!container) {
            orlune::LogError(ControllerText("OnMsgDataContainer", "not a DataContainer object."));
            return;
        }
        std::shared_ptr<IOrluneEntityUser> student;
        if (!GetClassroomUser(container->GetMCSId(), student) || !student) {
            // Sent before its student was turned away or let go: expected.
            // Anything else is a fault, yet one a peer may repeat at will.
            if (m_partedLinks.HasParted(container->GetMCSId())) {
                ORLUNE_LOG_LIMITED(orlune::eInfo, ControllerText("OnMsgDataContainer", "data of user ") +
                                                      std::to_string(container->GetMCSId()) +
                                                      " dropped: its link was refused, dismissed or left.");
                return;
            }
            ORLUNE_LOG_LIMITED(orlune::eError, ControllerText("OnMsgDataContainer", "cannot get the users in class."));
            return;
        }
        container->SetId(student->GetId());
        std::shared_ptr<ITeacherClassroomEvents> events;
        if (!GetClassroomEvents(events)) {
            orlune::LogError(ControllerText("OnMsgDataContainer", "null classroom events handler."));
            return;
        }
        events->OnDataReceived(container);
    });
}

void CTeacherController::OnMsgNetworkError(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
        if (!error) {
            orlune::LogError(ControllerText("OnMsgNetworkError", "null network error message."));
            return;
        }
        if (error->m_eErrorSource == orlune::eDemoEngine && error->m_nGeneratorUserId != 0) {
            LogStudentNotShowingDemo(*error);
            return;
        }
        ORLUNE_LOG_LIMITED(orlune::eInfo, ControllerText("OnMsgNetworkError", "unhandled error [") +
                                              error->m_strErrorDescription + "] from source " +
                                              error->GetErrorSourceDescription() + " and category " +
                                              error->GetErrorCategoryDescription() + ".");
    });
}

void CTeacherController::LogStudentNotShowingDemo(const COrluneEventNetworkError& error) {
    std::shared_ptr<IOrluneEntityUser> student;
    if (m_eClassroomState.load() != orlune::eStarted || !GetClassroomUser(error.m_nGeneratorUserId, student) ||
        !student) {
        return;
    }
    const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
    const std::string name = info ? ForLog(info->GetMachineName()) : std::string();
    const std::string address = info ? orlune::ip_address_to_string(info->GetIPAddress()) : std::string();
    ORLUNE_LOG_LIMITED(orlune::eWarning, ControllerText("OnMsgNetworkError", "student ") + name + "[" + address +
                                             "] no longer shows the demo: its connection to the demo ended [" +
                                             error.m_strErrorDescription + "].");
}
