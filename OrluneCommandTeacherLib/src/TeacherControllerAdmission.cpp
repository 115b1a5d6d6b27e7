#include "IOrluneEntityInfo.h"
#include "OrluneCompareNoCase.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneNetworkConverter.h"
#include "TeacherController.h"
#include "TeacherLogText.h"

// How a computer on the network is matched to a student of the running
// classroom, and the two discovery handlers: announces keep absent
// students' addresses current, connect requests admit new computers by
// classroom code.

namespace {

using orlune::teacher::ForLog;

void LogAdmission(const char* operation, const char* reason) {
    ORLUNE_LOG_LIMITED(orlune::eError, std::string(orlune::teacher::kControllerClass) + operation + " - " + reason);
}

std::string Sender(const orlune::q_string& machineName, std::uint32_t address) {
    return ForLog(machineName) + "[" + orlune::ip_address_to_string(address) + "]";
}

}  // namespace

std::shared_ptr<IOrluneEntityUser> CTeacherController::GetStudent(const std::string& machineId,
                                                                  const orlune::q_string& machineName) const {
    const auto classroom = GetStartedClassroom();
    if (!classroom) {
        orlune::LogInfo(std::string(orlune::teacher::kControllerClass) + "GetStudent - null started classroom.");
        return {};
    }
    Students students;
    if (!classroom->GetUsers(orlune::eClassroomFilterAll, students)) {
        return {};
    }
    Students withoutId;
    for (const auto& student : students) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (!info) {
            continue;
        }
        const std::string id = info->GetMachineId();
        if (id.empty()) {
            withoutId.push_back(student);
        } else if (!machineId.empty() && id == machineId) {
            // A computer that sends no id proves nothing by it: it never
            // takes the place of the first student without one.
            return student;
        }
    }
    if (machineName.empty()) {
        return {};
    }
    for (const auto& student : withoutId) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (orlune::CompareNoCase(info->GetMachineName(), machineName) == 0) {
            return student;
        }
    }
    return {};
}

void CTeacherController::OnMsgStudentAnnounce(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto announce = std::dynamic_pointer_cast<COrluneMessageStudentAnnounce>(message);
        if (!announce) {
            LogAdmission("OnMsgStudentAnnounce", "invalid input parameter.");
            return;
        }
        if (announce->m_nIPAddress == 0) {
            LogAdmission("OnMsgStudentAnnounce", "invalid IP address.");
            return;
        }
        const auto classroom = GetStartedClassroom();
        if (!classroom) {
            LogAdmission("OnMsgStudentAnnounce", "null classroom object.");
            return;
        }
        std::shared_ptr<IOrluneClassroomManager> repository;
        if (!GetClassroomManager(repository)) {
            LogAdmission("OnMsgStudentAnnounce", "null classroom manager object.");
            return;
        }
        bool changed = false;
        const auto student = GetStudent(announce->m_strMachineId, announce->m_strMachineName);
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (info && !student->GetConnected() && info->GetIPAddress() != announce->m_nIPAddress) {
            info->SetIPAddress(announce->m_nIPAddress);
            changed = true;
        }
        SaveAfterAnnounce(repository, classroom, changed);
    });
}

void CTeacherController::SaveAfterAnnounce(const std::shared_ptr<IOrluneClassroomManager>& repository,
                                           const std::shared_ptr<IOrluneEntityClassroom>& classroom, bool changed) {
    // Announces are unchecked datagrams: a flood of them with changing
    // addresses must not become a flood of file writes. The address is kept
    // in memory at once; the file follows at most once per interval.
    if (changed) {
        m_bAnnounceSavePending.store(true);
    }
    if (!m_bAnnounceSavePending.load()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - m_tpLastAnnounceSave < orlune::limits::kAnnounceSaveInterval) {
        return;
    }
    m_tpLastAnnounceSave = now;
    if (m_bAnnounceSavePending.exchange(false)) {
        repository->UpdateClassroom(classroom);
    }
}

void CTeacherController::FlushAnnounceSave(const std::shared_ptr<IOrluneEntityClassroom>& classroom) {
    std::shared_ptr<IOrluneClassroomManager> repository;
    if (classroom && m_bAnnounceSavePending.exchange(false) && GetClassroomManager(repository)) {
        repository->UpdateClassroom(classroom);
    }
}

void CTeacherController::OnMsgStudentRequestConnection(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        constexpr const char* kOperation = "OnMsgStudentRequestConnection";
        const std::string prefix = std::string(orlune::teacher::kControllerClass) + kOperation + " - ";
        if (m_eClassroomState.load() != orlune::eStarted) {
            return;
        }
        const auto request = std::dynamic_pointer_cast<COrluneMessageStudentConnectRequest>(message);
        if (!request) {
            LogAdmission(kOperation, "invalid input parameter.");
            return;
        }
        const std::uint32_t address = request->m_nIPAddress;
        if (address == 0) {
            LogAdmission(kOperation, "invalid IP address.");
            return;
        }
        const auto classroom = GetStartedClassroom();
        if (!classroom) {
            LogAdmission(kOperation, "invalid classroom object.");
            return;
        }
        if (classroom->GetOpenEnrollment()) {
            ORLUNE_LOG_LIMITED(orlune::eInfo, prefix + "can't connect to an open enrollment classroom.");
            return;
        }
        if (orlune::CompareNoCase(request->m_strClassroomCode, classroom->GetCode()) != 0) {
            ORLUNE_LOG_LIMITED(orlune::eInfo, prefix + "received wrong classroom code " +
                                                  ForLog(request->m_strClassroomCode) + " from " +
                                                  Sender(request->m_strMachineName, address));
            return;
        }
        if (GetStudent(request->m_strMachineId, request->m_strMachineName)) {
            return;
        }
        // Knowing the code must not undo a bar: a barred guest would come
        // back as a persistent student, whose address is never barred.
        if (m_banManager.IsStudentBanned(address, request->m_strMachineId)) {
            ORLUNE_LOG_LIMITED(orlune::eInfo, prefix + "barred address, request refused from " +
                                                  Sender(request->m_strMachineName, address));
            return;
        }
        std::shared_ptr<IOrluneClassroomManager> repository;
        if (!GetClassroomManager(repository)) {
            LogAdmission(kOperation, "null classroom manager object.");
            return;
        }
        std::shared_ptr<IOrluneEntityUser> student;
        if (!repository->CreateUser(student) || !student) {
            LogAdmission(kOperation, "failed to create student object.");
            return;
        }
        student->SetPersistent(true);
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (!info) {
            LogAdmission(kOperation, "can't update student info properties.");
            return;
        }
        info->SetMachineName(request->m_strMachineName);
        info->SetMachineId(request->m_strMachineId);
        info->SetAppVersion(request->m_strAppVersion);
        info->SetAppBuild(request->m_nAppBuild);
        info->SetAppType(request->m_eAppType);
        info->SetIPAddress(address);
        if (classroom->AddUser(student)) {
            repository->UpdateClassroom(classroom);
        }
    });
}
