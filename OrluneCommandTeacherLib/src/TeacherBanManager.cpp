#include "TeacherBanManager.h"

#include <vector>

#include "IOrluneEntityInfo.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"

CTeacherBanManager::CTeacherBanManager(const std::shared_ptr<IOrluneClassroomManager>& classroomManager, Now now)
    : m_wpClassroomManager(classroomManager), m_now(now ? std::move(now) : Now(&Clock::now)) {}

CTeacherBanManager::TimePoint CTeacherBanManager::BanStudentFor(std::uint32_t address, std::uint32_t seconds,
                                                                bool overwrite) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const TimePoint now = m_now();
    const auto found = m_mapBannedStudents.find(address);
    // An expired entry bars nobody; keeping its deadline would make the new
    // bar void from the start.
    if (found != m_mapBannedStudents.end() && !overwrite && now < found->second) {
        return found->second;
    }
    const TimePoint deadline = now + std::chrono::seconds(seconds);
    m_mapBannedStudents[address] = deadline;
    return deadline;
}

bool CTeacherBanManager::IsStudentBanned(std::uint32_t address, const std::string& machineId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto classroomManager = m_wpClassroomManager.lock();
        if (!classroomManager) {
            orlune::LogError("CTeacherBanManager::IsStudentBanned - null spClassroomManager.");
            return false;
        }
        std::shared_ptr<IOrluneEntityClassroom> classroom;
        if (!classroomManager->GetClassroom(m_strCurrentClassroomId, classroom) || !classroom) {
            orlune::LogError("CTeacherBanManager::IsStudentBanned - classroom is not started.");
            return false;
        }
        const auto found = m_mapBannedStudents.find(address);
        if (found == m_mapBannedStudents.end()) {
            return false;
        }
        if (IsVoidedByJoiningStudent(*classroom, address, machineId) || m_now() >= found->second) {
            m_mapBannedStudents.erase(found);
            return false;
        }
        return true;
    });
}

bool CTeacherBanManager::UnbanStudent(std::uint32_t address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mapBannedStudents.erase(address) != 0;
}

void CTeacherBanManager::UnbanAllStudents() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapBannedStudents.clear();
}

void CTeacherBanManager::SetCurrentClassroom(const std::string& classroomId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (classroomId == m_strCurrentClassroomId) {
        return;
    }
    m_strCurrentClassroomId = classroomId;
    m_mapBannedStudents.clear();
}

bool CTeacherBanManager::IsVoidedByJoiningStudent(const IOrluneEntityClassroom& classroom, std::uint32_t address,
                                                  const std::string& machineId) const {
    // Anyone can claim an address in an announce, so the address alone
    // proves nothing: the joining computer must itself be the persistent
    // student recorded at that address.
    if (machineId.empty()) {
        return false;
    }
    std::vector<std::shared_ptr<IOrluneEntityUser>> students;
    if (!classroom.GetUsers(orlune::eClassroomFilterAll, students)) {
        return false;
    }
    for (const auto& student : students) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (info && info->GetIPAddress() == address && info->GetMachineId() == machineId) {
            return student->GetPersistent();
        }
    }
    return false;
}
