#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "IOrluneClassroomManager.h"

// The address bars of temporarily dismissed students: an IPv4 address
// (network byte order) barred from the running classroom until a deadline
// of the monotonic clock. Bars live in memory only; starting another
// classroom drops them all.
//
// A bar never refuses a persistent student of the current classroom: when
// the computer asking to join is that student (same machine id, stored at
// the barred address), the bar is void and removed. A guest, or anyone
// claiming a persistent student's address from another machine, is judged
// by the deadline alone; a bar found at or past its deadline is removed.
//
// Every operation takes the one mutex over the map, so bans (the
// application's thread) and checks (the classroom-queue thread) may run at
// once. The repository is read with that mutex held; it never calls back.
class CTeacherBanManager {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Now = std::function<TimePoint()>;

    // now defaults to the monotonic clock; tests may give their own.
    explicit CTeacherBanManager(const std::shared_ptr<IOrluneClassroomManager>& classroomManager, Now now = {});

    // Bars address for seconds from now and returns the deadline in force.
    // A bar still running is kept unless overwrite; an expired one is
    // always replaced.
    TimePoint BanStudentFor(std::uint32_t address, std::uint32_t seconds, bool overwrite);
    // Whether the computer at address, with machineId, is still barred.
    // Without a repository or a current classroom it knows: ERROR and
    // false, the map untouched.
    bool IsStudentBanned(std::uint32_t address, const std::string& machineId);
    // True when an entry was removed.
    bool UnbanStudent(std::uint32_t address);
    void UnbanAllStudents();
    // Another identifier (byte for byte) drops every bar; the same keeps them.
    void SetCurrentClassroom(const std::string& classroomId);

private:
    bool IsVoidedByJoiningStudent(const IOrluneEntityClassroom& classroom, std::uint32_t address,
                                  const std::string& machineId) const;

    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, TimePoint> m_mapBannedStudents;
    std::string m_strCurrentClassroomId;
    std::weak_ptr<IOrluneClassroomManager> m_wpClassroomManager;
    const Now m_now;
};
