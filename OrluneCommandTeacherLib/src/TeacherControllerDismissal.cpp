#include "TeacherController.h"

#include <algorithm>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "IOrluneFeatureManager.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "TeacherLogText.h"

namespace {

using orlune::teacher::ForLog;
using orlune::teacher::kControllerClass;

}  // namespace

bool CTeacherController::Dismiss(const std::string& classroomId, const std::string& userId,
                                 orlune::DismissReason reason) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kControllerClass) + "Dismiss - controller is not started.");
            return false;
        }
        std::shared_ptr<IOrluneClassroomManager> repository;
        if (!GetClassroomManager(repository)) {
            orlune::LogError(std::string(kControllerClass) + "Dismiss - null classroom manager object.");
            return false;
        }
        std::shared_ptr<IOrluneEntityClassroom> classroom;
        if (!repository->GetClassroom(classroomId, classroom) || !classroom) {
            orlune::LogError(std::string(kControllerClass) + "Dismiss - can't retrieve specified classroom.");
            return false;
        }
        std::shared_ptr<IOrluneEntityUser> student;
        if (!classroom->GetUser(userId, student) || !student) {
            orlune::LogError(std::string(kControllerClass) + "Dismiss - can't retrieve specified user.");
            return false;
        }
        std::shared_ptr<ITeacherDataRequest> teacherData;
        if (!GetTeacherData(teacherData)) {
            orlune::LogError(std::string(kControllerClass) + "Dismiss - null teacher data");
            return false;
        }
        student->SetDismissed(true);
        const bool wasConnected = student->GetConnected();
        const bool persistent = student->GetPersistent();
        const std::uint16_t banSeconds = persistent ? 0 : teacherData->GetDismissTime();
        bool result = DismissFromClassroom(classroom, student, reason, banSeconds);
        // The mark only keeps the leave this dismissal provokes from taking
        // its student out first. A student the dismissal failed to take out
        // stays a student, connected as it was, whose later leave must be
        // heard.
        std::vector<std::shared_ptr<IOrluneEntityUser>> remaining;
        if (!result && classroom->GetUsers(orlune::eClassroomFilterAll, remaining) &&
            std::find(remaining.begin(), remaining.end(), student) != remaining.end()) {
            student->SetDismissed(false);
            student->SetConnected(wasConnected);
        }
        if (persistent) {
            result = repository->UpdateClassroom(classroom) && result;
        }
        return result;
    });
}

bool CTeacherController::GetStartedClassroomId(std::string& id) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted.load()) {
            orlune::LogWarning(std::string(kControllerClass) + "GetStartedClassroomId - controller is not started.");
            return false;
        }
        const auto classroom = GetStartedClassroom();
        if (m_eClassroomState.load() != orlune::eStarted || !classroom) {
            return false;
        }
        id = classroom->GetId();
        return true;
    });
}

bool CTeacherController::DismissFromClassroom(const std::shared_ptr<IOrluneEntityClassroom>& classroom,
                                              const std::shared_ptr<IOrluneEntityUser>& student,
                                              orlune::DismissReason reason, std::uint16_t banSeconds) {
    return ORLUNE_GUARDED(false, [&] {
        if (!classroom) {
            orlune::LogError(std::string(kControllerClass) + "DismissFromClassroom - invalid classroom parameter.");
            return false;
        }
        if (!student) {
            orlune::LogError(std::string(kControllerClass) + "DismissFromClassroom - invalid user parameter.");
            return false;
        }
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (!info) {
            orlune::LogError(std::string(kControllerClass) + "DismissFromClassroom - can't get info object.");
            return false;
        }
        if (!IsClassroomStarted(classroom)) {
            return classroom->RemoveUser(student);
        }
        if (reason == orlune::eDismissTemporary) {
            m_banManager.BanStudentFor(info->GetIPAddress(), banSeconds, false);
        }
        bool result = true;
        if (student->GetConnected()) {
            // No longer one of the connected students once its link is let
            // go: a round of picture requests handled before the student is
            // out of the classroom leaves it out, instead of writing to a
            // link that closes after its grace.
            student->SetConnected(false);
            result = DismissFromNetwork(info->GetMCSId(), reason);
        }
        result = RemoveUserFromFeatures(student) && result;
        result = RemoveUserFromStartedClassroom(student) && result;
        return result;
    });
}

bool CTeacherController::DismissFromNetwork(std::uint16_t mcsUserId, orlune::DismissReason reason) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spClassConnectorManager) {
            orlune::LogError(std::string(kControllerClass) +
                             "DismissFromNetwork - no m_spClassConnectorManager for command.");
            return false;
        }
        // Marked first: a dismissed student leaves the classroom right
        // after this, and a refused one never was in it; either way its
        // pictures still under way must not look unexplained.
        m_partedLinks.Part(mcsUserId);
        std::shared_ptr<IOrluneEntityUser> student;
        if (GetClassroomUser(mcsUserId, student)) {
            orlune::LogInfo("Dismissing Student with name [" + ForLog(student->GetUsername()) + "] and nickname [" +
                            ForLog(student->GetNickname()) +
                            "] with reason: " + std::to_string(static_cast<std::uint32_t>(reason)));
        }
        return m_spClassConnectorManager->Dismiss(mcsUserId, reason);
    });
}

bool CTeacherController::RemoveUserFromFeatures(const std::shared_ptr<IOrluneEntityUser>& student) {
    return ORLUNE_GUARDED(false, [&] {
        if (!student) {
            orlune::LogError(std::string(kControllerClass) + "RemoveUserFromFeatures - invalid parameter.");
            return false;
        }
        const auto featureManager = GetFeatureManager();
        if (!featureManager) {
            orlune::LogError(std::string(kControllerClass) +
                             "RemoveUserFromFeatures - feature manager is not available.");
            return false;
        }
        return featureManager->RemoveUser(student);
    });
}

bool CTeacherController::RemoveUserFromStartedClassroom(const std::shared_ptr<IOrluneEntityUser>& student) {
    return ORLUNE_GUARDED(false, [&] {
        if (!student) {
            orlune::LogError(std::string(kControllerClass) + "RemoveUserFromStartedClassroom - invalid parameter.");
            return false;
        }
        const auto classroom = GetStartedClassroom();
        if (!classroom) {
            orlune::LogError(std::string(kControllerClass) +
                             "RemoveUserFromStartedClassroom - classroom is not started.");
            return false;
        }
        return classroom->RemoveUser(student);
    });
}

bool CTeacherController::GetClassroomUser(std::uint16_t mcsUserId, std::shared_ptr<IOrluneEntityUser>& student) const {
    return ORLUNE_GUARDED(false, [&] {
        const auto classroom = GetStartedClassroom();
        if (!classroom) {
            orlune::LogError(std::string(kControllerClass) + "GetClassroomUser - classroom is not started.");
            return false;
        }
        std::vector<std::shared_ptr<IOrluneEntityUser>> students;
        if (!classroom->GetUsers(orlune::eClassroomFilterAll, students)) {
            orlune::LogError(std::string(kControllerClass) + "GetClassroomUser - can't get classroom users.");
            return false;
        }
        for (const auto& candidate : students) {
            const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(candidate);
            if (!info) {
                orlune::LogError(std::string(kControllerClass) + "GetClassroomUser - can't get info object.");
                continue;
            }
            if (info->GetMCSId() == mcsUserId) {
                student = candidate;
                return true;
            }
        }
        return false;
    });
}

bool CTeacherController::IsClassroomStarted(const std::shared_ptr<IOrluneEntityClassroom>& classroom) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!classroom) {
            orlune::LogError(std::string(kControllerClass) + "IsClassroomStarted - invalid classroom parameter.");
            return false;
        }
        const auto running = GetStartedClassroom();
        return running && running->GetId() == classroom->GetId();
    });
}

bool CTeacherController::DisconnectUserFromStartedClassroom(std::uint16_t mcsUserId) {
    return ORLUNE_GUARDED(false, [&] {
        if (mcsUserId == 0) {
            orlune::LogError(std::string(kControllerClass) + "DisconnectUserFromStartedClassroom - invalid parameter.");
            return false;
        }
        m_partedLinks.Part(mcsUserId);
        std::shared_ptr<IOrluneEntityUser> student;
        if (!GetClassroomUser(mcsUserId, student) || !student) {
            return true;
        }
        // The leave that a dismissal's own disconnect provokes can overtake
        // the dismissal, which runs on the caller's thread. The dismissal
        // takes its student out of the features and the classroom itself:
        // removed here first, the dismissal would find it gone and report a
        // failure, and the application would hear of a leave as well.
        if (student->GetDismissed()) {
            return true;
        }
        const bool wasConnected = student->GetConnected();
        bool result = RemoveUserFromFeatures(student);
        if (!student->GetPersistent()) {
            result = RemoveUserFromStartedClassroom(student) && result;
        } else if (const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student)) {
            // The domain gives the id to the next computer that joins: kept
            // here, that newcomer's pictures and leave would be taken for
            // this student's.
            info->SetMCSId(0);
        }
        if (wasConnected) {
            student->SetConnected(false);
            std::shared_ptr<ITeacherClassroomEvents> events;
            if (GetClassroomEvents(events)) {
                events->OnStudentLeave(student);
            } else {
                orlune::LogError(std::string(kControllerClass) +
                                 "DisconnectUserFromStartedClassroom - null classroom events handler.");
            }
        }
        return result;
    });
}
