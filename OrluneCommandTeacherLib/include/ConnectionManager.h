#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "IOrluneClassroomManager.h"
#include "IOrluneEntityClassroom.h"
#include "IOrluneEntityUser.h"
#include "OrluneBaseQueue.h"

class COrluneMessageBase;

// The host-name resolver: keeps the stored addresses of a running
// classroom's absent students current, so that connect requests reach them.
//
// Between Start and Stop its own queue thread runs passes: after a first
// delay, and then after an interval that doubles after every pass up to
// orlune::limits::kResolverMaxInterval, it looks up the machine name of every
// student that is not connected, one student per queued event, and when the
// name yields another IPv4 address it stores it in the student and saves the
// classroom. Waits are cut into slices (orlune::limits::kResolverSlice) so
// that Stop waits at most one slice. A student that cannot be looked up is
// skipped; the cycle goes on. Delays are in milliseconds; a remainder under
// one slice is not waited.
//
// Lookups block and run only on the queue thread. The mutex covers the set-up
// in Start, the start of every pass and every whole lookup step (including
// the lookup and the save); waits run without it. Stop joins the queue
// thread before it takes the mutex.
class CConnectionManager {
public:
    // Looks up a machine name (UTF-8) and gives its first IPv4 address in
    // network byte order.
    using HostLookup = std::function<bool(const std::string& name, std::uint32_t& address)>;
    // Waits one slice of a delay.
    using SliceWait = std::function<void()>;

    // lookup defaults to the system's host name lookup, wait to a sleep of
    // one slice (orlune::limits::kResolverSlice); tests give their own.
    explicit CConnectionManager(const std::shared_ptr<IOrluneClassroomManager>& classroomManager,
                                HostLookup lookup = {}, SliceWait wait = {});
    ~CConnectionManager();

    CConnectionManager(const CConnectionManager&) = delete;
    CConnectionManager& operator=(const CConnectionManager&) = delete;

    // Ignored while running; a null classroom is refused with an ERROR line.
    void Start(const std::shared_ptr<IOrluneEntityClassroom>& classroom, std::uint32_t firstDelay,
               std::uint32_t interval);
    // Drops what is queued, ends a wait after its current slice and lets a
    // lookup in progress finish; returns once the queue thread has ended.
    void Stop();

private:
    void ProcessQueue(const std::shared_ptr<COrluneMessageBase>& message);
    void CreateEventStartWithDelay(std::uint32_t delay);
    void CreateEventPerformHostNameResolution();
    void OnStartProcessingWithDelay(std::uint32_t delay);
    void OnPerformHostNameResolution();
    // The two below run with m_mutex held.
    void PopulateStudentQueue();
    void AddProcessingMessage();
    void ResolveStudent(const std::shared_ptr<IOrluneEntityUser>& student);
    bool GetClassroom(std::shared_ptr<IOrluneEntityClassroom>& classroom) const;

    std::mutex m_mutex;
    std::atomic<bool> m_bStopped{true};
    std::uint32_t m_nFirstDelay = 0;
    std::uint32_t m_nInterval = 0;
    std::deque<std::shared_ptr<IOrluneEntityUser>> m_queueStudents;
    std::weak_ptr<IOrluneEntityClassroom> m_wpClassroom;
    std::weak_ptr<IOrluneClassroomManager> m_wpClassroomManager;
    const HostLookup m_lookup;
    const SliceWait m_wait;
    // Last: its worker calls back into the members above, and is joined
    // before they go.
    std::unique_ptr<COrluneBaseQueue<COrluneMessageBase>> m_spQueue;
};
