#include "ConnectionManager.h"

#include <chrono>
#include <thread>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "OrluneCommandTeacherLimits.h"
#include "OrluneEventMemoryStorage.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageFactory.h"
#include "OrluneNetworkHelpers.h"
#include "OrluneStringHelpers.h"

namespace {

// The schedule in the milliseconds the resolver counts in.
constexpr auto kSliceMilliseconds = static_cast<std::uint32_t>(orlune::limits::kResolverSlice.count());
constexpr auto kMaxInterval = static_cast<std::uint32_t>(orlune::limits::kResolverMaxInterval.count());

bool LookUpHost(const std::string& name, std::uint32_t& address) {
    std::string unused;
    return orlune::GetComputerByName(name, address, unused);
}

void SleepOneSlice() {
    std::this_thread::sleep_for(orlune::limits::kResolverSlice);
}

}  // namespace

CConnectionManager::CConnectionManager(const std::shared_ptr<IOrluneClassroomManager>& classroomManager,
                                       HostLookup lookup, SliceWait wait)
    : m_wpClassroomManager(classroomManager),
      m_lookup(lookup ? std::move(lookup) : HostLookup(&LookUpHost)),
      m_wait(wait ? std::move(wait) : SliceWait(&SleepOneSlice)),
      m_spQueue(std::make_unique<COrluneBaseQueue<COrluneMessageBase>>(
          [this](const std::shared_ptr<COrluneMessageBase>& message) { ProcessQueue(message); })) {}

CConnectionManager::~CConnectionManager() {
    Stop();
}

void CConnectionManager::Start(const std::shared_ptr<IOrluneEntityClassroom>& classroom, std::uint32_t firstDelay,
                               std::uint32_t interval) {
    ORLUNE_GUARDED_VOID([&] {
        if (!classroom) {
            orlune::LogError("CConnectionManager::Start - null classroom");
            return;
        }
        if (!m_bStopped.load()) {
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bStopped.load()) {
            return;
        }
        m_wpClassroom = classroom;
        m_bStopped.exchange(false);
        m_nFirstDelay = firstDelay;
        m_nInterval = interval;
        m_spQueue->Start();
        CreateEventStartWithDelay(m_nFirstDelay);
    });
}

void CConnectionManager::Stop() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_bStopped.exchange(true)) {
            return;
        }
        m_spQueue->Stop(true);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queueStudents.clear();
    });
}

void CConnectionManager::ProcessQueue(const std::shared_ptr<COrluneMessageBase>& message) {
    ORLUNE_GUARDED_VOID([&] {
        if (!message) {
            orlune::LogError("CConnectionManager::ProcessQueue - invalid message.");
            return;
        }
        switch (message->GetMsgType()) {
            case orlune::eEventLocal:
                OnPerformHostNameResolution();
                return;
            case orlune::eEventMemoryStorage: {
                auto* event = dynamic_cast<COrluneEventMemoryStorage*>(message.get());
                std::uint32_t delay = 0;
                if (event == nullptr || !event->ReadItem(delay)) {
                    orlune::LogError("CConnectionManager::ProcessQueue - null event delay message");
                    return;
                }
                OnStartProcessingWithDelay(delay);
                return;
            }
            default:
                orlune::LogWarning("CConnectionManager::ProcessQueue - received message not processed");
                return;
        }
    });
}

void CConnectionManager::CreateEventStartWithDelay(std::uint32_t delay) {
    auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(
        COrluneMessageFactory::CreateMessage(orlune::eEventMemoryStorage));
    if (!event || !event->WriteItem(delay)) {
        orlune::LogError("CConnectionManager::CreateEventStartWithDelay - could not create event message.");
        return;
    }
    m_spQueue->AddMessage(event);
}

void CConnectionManager::CreateEventPerformHostNameResolution() {
    auto event = COrluneMessageFactory::CreateMessage(orlune::eEventLocal);
    if (!event) {
        orlune::LogError(
            "CConnectionManager::CreateEventPerformHostNameResolution - could not create genereal event message.");
        return;
    }
    m_spQueue->AddMessage(event);
}

void CConnectionManager::OnStartProcessingWithDelay(std::uint32_t delay) {
    if (delay >= kSliceMilliseconds && !m_bStopped.load()) {
        for (std::uint32_t slice = 0; slice < delay / kSliceMilliseconds; ++slice) {
            m_wait();
            if (m_bStopped.load()) {
                break;
            }
        }
    }
    if (m_bStopped.load()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bStopped.load()) {
        PopulateStudentQueue();
        AddProcessingMessage();
    }
}

void CConnectionManager::PopulateStudentQueue() {
    std::shared_ptr<IOrluneEntityClassroom> classroom;
    if (!GetClassroom(classroom)) {
        orlune::LogError("CConnectionManager::PopulateStudentQueue - cannot get classroom");
        return;
    }
    std::vector<std::shared_ptr<IOrluneEntityUser>> students;
    classroom->GetUsers(orlune::eClassroomFilterNotConnected, students);
    for (const auto& student : students) {
        if (student) {
            m_queueStudents.push_back(student);
        }
    }
}

void CConnectionManager::AddProcessingMessage() {
    if (!m_queueStudents.empty()) {
        CreateEventPerformHostNameResolution();
        return;
    }
    CreateEventStartWithDelay(m_nInterval);
    if (m_nInterval < kMaxInterval) {
        m_nInterval = m_nInterval * 2 < kMaxInterval ? m_nInterval * 2 : kMaxInterval;
    }
}

void CConnectionManager::OnPerformHostNameResolution() {
    if (m_bStopped.load()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bStopped.load()) {
        return;
    }
    if (m_queueStudents.empty()) {
        orlune::LogError("CConnectionManager::OnPerformHostNameResolution - student queue empty");
    } else {
        const auto student = m_queueStudents.front();
        m_queueStudents.pop_front();
        // A student that cannot be looked up is only skipped: ending the
        // cycle here would stop every later pass for good.
        ORLUNE_GUARDED_VOID([&] { ResolveStudent(student); });
    }
    AddProcessingMessage();
}

void CConnectionManager::ResolveStudent(const std::shared_ptr<IOrluneEntityUser>& student) {
    const auto classroomManager = m_wpClassroomManager.lock();
    if (!classroomManager) {
        orlune::LogError("CConnectionManager::OnPerformHostNameResolution - null classroom manager object.");
        return;
    }
    const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
    if (!info) {
        orlune::LogError("CConnectionManager::OnPerformHostNameResolution - null entity info object");
        return;
    }
    std::shared_ptr<IOrluneEntityClassroom> classroom;
    if (!GetClassroom(classroom)) {
        orlune::LogError("CConnectionManager::OnPerformHostNameResolution - cannot get classroom");
        return;
    }
    // Host names are looked up as UTF-8; a name that does not convert is
    // empty and looked up not at all.
    const std::string name = orlune::q_string_To_utf8(info->GetMachineName());
    std::uint32_t address = 0;
    if (name.empty() || !m_lookup(name, address)) {
        return;
    }
    if (address != info->GetIPAddress()) {
        info->SetIPAddress(address);
        classroomManager->UpdateClassroom(classroom);
    }
}

bool CConnectionManager::GetClassroom(std::shared_ptr<IOrluneEntityClassroom>& classroom) const {
    classroom = m_wpClassroom.lock();
    return classroom != nullptr;
}
