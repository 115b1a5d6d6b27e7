// The list of announced classrooms, teachers' connect requests, network
// errors and the rejoin period.

#include <algorithm>
#include <chrono>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "IOrluneEntityTimestamp.h"
#include "OrluneCompareNoCase.h"
#include "OrluneEventLocal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherConnectRequest.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrluneNetworkConverter.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneStringHelpers.h"
#include "OrluneStudentClassConnectorManager.h"
#include "StudentController.h"

using Lock = std::lock_guard<std::recursive_mutex>;

namespace {
// The rejoin period counts whole seconds, each cut into steps.
constexpr auto kStepsPerSecond = std::chrono::seconds{1} / orlune::limits::kRejoinStep;
constexpr auto kRejoinGraceSeconds = static_cast<unsigned>(orlune::limits::kRejoinGrace.count());

std::string TeacherText(const orlune::q_string& strMachineName, std::uint32_t nIPAddress) {
    return orlune::q_string_To_ansi(strMachineName) + "[" + orlune::ip_address_to_string(nIPAddress) + "]";
}

// Fills a new entry from a discovery message's teacher facts.
template <class Message>
bool FillClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom, const Message& message,
                   bool bOpenEnrollment) {
    spClassroom->SetId(message.m_strClassroomId);
    spClassroom->SetName(message.m_strClassroomName);
    spClassroom->SetOpenEnrollment(bOpenEnrollment);
    auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom);
    if (!spInfo) {
        return false;
    }
    spInfo->SetMachineName(message.m_strMachineName);
    spInfo->SetMachineId(message.m_strMachineId);
    spInfo->SetAppVersion(message.m_strAppVersion);
    spInfo->SetAppBuild(message.m_nAppBuild);
    spInfo->SetAppType(message.m_eAppType);
    spInfo->SetIPAddress(message.m_nIPAddress);
    return true;
}
}  // namespace

void CStudentController::OnMsgTeacherAnnounce(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spAnnounce = std::dynamic_pointer_cast<COrluneMessageTeacherAnnounce>(message);
        if (!spAnnounce) {
            orlune::LogError("CStudentController::OnMsgTeacherAnnounce - invalid input parameter.");
            return;
        }
        std::shared_ptr<IOrluneClassroomManager> spManager;
        if (!GetClassroomManager(spManager)) {
            orlune::LogError("CStudentController::OnMsgTeacherAnnounce - null classroom manager object.");
            return;
        }
        ClassroomPtr spClassroom;
        if (!spManager->CreateClassroom(spClassroom) || !spClassroom) {
            orlune::LogError("CStudentController::OnMsgTeacherAnnounce - can't create classroom object.");
            return;
        }
        if (!FillClassroom(spClassroom, *spAnnounce, spAnnounce->GetOpenEnrollment())) {
            orlune::LogError("CStudentController::OnMsgTeacherAnnounce - can't get info object.");
            return;
        }
        AddClassroom(spClassroom, false);
    });
}

void CStudentController::OnMsgTeacherConnectRequest(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spRequest = std::dynamic_pointer_cast<COrluneMessageTeacherConnectRequest>(message);
        if (!spRequest) {
            orlune::LogError("CStudentController::OnMsgTeacherConnectRequest - invalid input parameter.");
            return;
        }
        std::shared_ptr<IStudentDataRequest> spData;
        if (!GetStudentData(spData)) {
            orlune::LogError("CStudentController::OnMsgTeacherConnectRequest - cannot get the student data");
            return;
        }
        // A teacher knows a student it added by a typed name or address only
        // by that address: its requests carry no machine id and go to that
        // address alone, so they are this computer's. Otherwise the request
        // must name this computer by its machine id, or by its name.
        const bool bAccepted = spRequest->m_strUserMachineId.empty() ||
                               spRequest->m_strUserMachineId == spData->GetMachineId() ||
                               orlune::CompareNoCase(spRequest->m_strUserMachineName, spData->GetMachineName()) == 0;
        const std::string strTeacher = TeacherText(spRequest->m_strMachineName, spRequest->m_nIPAddress);
        if (!bAccepted) {
            ORLUNE_LOG_LIMITED(orlune::eInfo,
                               "CStudentController::OnMsgTeacherConnectRequest - rejecting request from " + strTeacher);
            return;
        }
        std::shared_ptr<IOrluneClassroomManager> spManager;
        if (!GetClassroomManager(spManager)) {
            orlune::LogError("CStudentController::OnMsgTeacherConnectRequest - null classroom manager object.");
            return;
        }
        ClassroomPtr spClassroom;
        if (!spManager->CreateClassroom(spClassroom) || !spClassroom) {
            orlune::LogError("CStudentController::OnMsgTeacherConnectRequest - can't create classroom object.");
            return;
        }
        if (!FillClassroom(spClassroom, *spRequest, false)) {
            orlune::LogError("CStudentController::OnMsgTeacherConnectRequest - can't get info object.");
            return;
        }
        if (!m_requestPace.Admit(spRequest->m_nIPAddress)) {
            ORLUNE_LOG_LIMITED(orlune::eInfo, "CStudentController::OnMsgTeacherConnectRequest - dropped request from " +
                                                  strTeacher + ": it asked less than a second ago.");
            return;
        }
        ORLUNE_LOG_LIMITED(orlune::eInfo,
                           "CStudentController::OnMsgTeacherConnectRequest - accepting request from " + strTeacher);
        AddClassroom(spClassroom, true);
    });
}

bool CStudentController::AddClassroom(const ClassroomPtr& spClassroom, bool bRequested) {
    return ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<IStudentClassroomEvents> spEvents;
        if (!GetClassroomEvents(spEvents)) {
            orlune::LogError("CStudentController::AddClassroom - null classroom events handler.");
            return false;
        }
        std::shared_ptr<IOrluneClassroomManager> spManager;
        if (!GetClassroomManager(spManager)) {
            orlune::LogError("CStudentController::AddClassroom - null classroom manager object.");
            return false;
        }
        if (!spClassroom) {
            return false;
        }
        Lock lock(m_stateMutex);
        ClassroomPtr spConnected;
        if (!spManager->GetConnectedClassroom(spConnected)) {
            spConnected.reset();
        }
        ClassroomPtr spExisting;
        if (!spManager->GetClassroom(spClassroom->GetId(), spExisting)) {
            spExisting.reset();
        }
        if (spExisting) {
            // The first teacher address heard for a classroom id holds until
            // the entry goes; another computer cannot take the classroom over.
            std::uint32_t nPinned = 0;
            std::uint32_t nFrom = 0;
            std::string strIgnored;
            if (!GetClassroomInfo(spExisting, nPinned, strIgnored) ||
                !GetClassroomInfo(spClassroom, nFrom, strIgnored)) {
                return false;
            }
            if (nPinned != nFrom && !IsJoinedTeacherAtNewAddress(spExisting, spClassroom, spConnected, bRequested)) {
                m_refusalLog.Warning("CStudentController::AddClassroom - dropped " +
                                     std::string(bRequested ? "request" : "announce") + " for classroom " +
                                     spClassroom->GetId() + " from " + orlune::ip_address_to_string(nFrom) +
                                     ", its teacher is at " + orlune::ip_address_to_string(nPinned) + ".");
                return false;
            }
            if (auto spStamp = std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spExisting)) {
                spStamp->RefreshDuration();
            } else {
                orlune::LogWarning("CStudentController::AddClassroom - can't get timestamp object.");
            }
        }
        bool bPinnedTeacher = false;
        if (!spExisting && !CheckLeftTeacherPin(spClassroom, bRequested, bPinnedTeacher)) {
            return false;
        }
        if (!bRequested) {
            if (spExisting) {
                UpdateAnnouncedClassroom(spExisting, spClassroom, spEvents);
                return true;
            }
            if (!MakeRoomFor(spClassroom, bRequested, spManager)) {
                return false;
            }
            if (!spManager->AddClassroom(spClassroom)) {
                orlune::LogError("CStudentController::AddClassroom - can't add classroom to the manager.");
                return false;
            }
            if (spClassroom->GetOpenEnrollment()) {
                // The teacher that just left this classroom, back: not one
                // of a flood of ids heard once.
                ReportListChange(spEvents, spClassroom, true, bPinnedTeacher);
            }
            return true;
        }
        if (spExisting) {
            const bool bWasOpen = spExisting->GetOpenEnrollment();
            spExisting->SetOpenEnrollment(false);
            if (!spConnected) {
                return ConnectClassroom(spExisting, !bWasOpen);
            }
            if (spConnected->GetId() == spExisting->GetId()) {
                return CheckClassroomEngine(spConnected, spClassroom);
            }
            return RemoveClassroom(spExisting->GetId());
        }
        if (spConnected) {
            return true;
        }
        if (!MakeRoomFor(spClassroom, bRequested, spManager)) {
            return false;
        }
        if (!spManager->AddClassroom(spClassroom)) {
            orlune::LogError("CStudentController::AddClassroom - can't add classroom to the manager.");
            return false;
        }
        m_listReports.Now(spClassroom, true);
        spEvents->OnClassroomAvailable(spClassroom);
        spClassroom->SetOpenEnrollment(false);
        return ConnectClassroom(spClassroom, false);
    });
}

bool CStudentController::IsJoinedTeacherAtNewAddress(const ClassroomPtr& spExisting, const ClassroomPtr& spRequested,
                                                     const ClassroomPtr& spConnected, bool bRequested) const {
    // A teacher computer that came back at another address (a new lease, a
    // moved cable) asks its members again from there. While the link to the
    // old address is down, its request reaches the rejoin check, which
    // leaves the old address so that the next request joins the new one.
    // While the link stands, the pin holds.
    if (!bRequested || !spConnected || spConnected->GetId() != spExisting->GetId() || !m_spConnectorManager ||
        m_spConnectorManager->m_ConnectionState.Get() != orlune::eDisconnected) {
        return false;
    }
    const auto spJoinedInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spExisting);
    const auto spRequestInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spRequested);
    return spJoinedInfo && spRequestInfo && !spJoinedInfo->GetMachineId().empty() &&
           spJoinedInfo->GetMachineId() == spRequestInfo->GetMachineId();
}

bool CStudentController::MakeRoomFor(const ClassroomPtr& spClassroom, bool bRequested,
                                     const std::shared_ptr<IOrluneClassroomManager>& spManager) {
    std::vector<ClassroomPtr> vecListed;
    std::uint32_t nFrom = 0;
    std::string strIgnored;
    if (!spManager->GetClassrooms(IOrluneClassroomManager::eFilterAll, vecListed) ||
        !GetClassroomInfo(spClassroom, nFrom, strIgnored)) {
        return false;
    }
    ClassroomPtr spEvict;
    switch (CClassroomOfferCap::Decide(vecListed, nFrom, spEvict)) {
        case CClassroomOfferCap::Verdict::eAdmit:
            return true;
        case CClassroomOfferCap::Verdict::eEvict:
            RemoveClassroom(spEvict->GetId());
            return true;
        case CClassroomOfferCap::Verdict::eRefuse:
            break;
    }
    m_refusalLog.Warning("CStudentController::AddClassroom - dropped " +
                         std::string(bRequested ? "request" : "announce") + " for classroom " + spClassroom->GetId() +
                         " from " + orlune::ip_address_to_string(nFrom) +
                         ": that address or the list of classrooms on offer is full.");
    return false;
}

bool CStudentController::CheckLeftTeacherPin(const ClassroomPtr& spClassroom, bool bRequested, bool& bPinnedTeacher) {
    const auto found = m_mapLeftClassrooms.find(spClassroom->GetId());
    if (found == m_mapLeftClassrooms.end()) {
        return true;
    }
    std::uint32_t nPinned = 0;
    std::uint32_t nFrom = 0;
    std::string strIgnored;
    if (!GetClassroomInfo(found->second, nPinned, strIgnored) || !GetClassroomInfo(spClassroom, nFrom, strIgnored)) {
        return false;
    }
    const auto spStamp = std::dynamic_pointer_cast<IOrluneEntityTimestamp>(found->second);
    const bool bHeld = spStamp && spStamp->GetDuration() <= orlune::limits::kLeftTeacherPinHold.count();
    if (bHeld && nPinned != nFrom) {
        m_refusalLog.Warning("CStudentController::AddClassroom - dropped " +
                             std::string(bRequested ? "request" : "announce") + " for classroom " +
                             spClassroom->GetId() + " from " + orlune::ip_address_to_string(nFrom) +
                             ", its teacher at " + orlune::ip_address_to_string(nPinned) + " has just left it.");
        return false;
    }
    // The teacher itself is back, or the hold is over: the id is free again.
    bPinnedTeacher = bHeld;
    m_mapLeftClassrooms.erase(found);
    return true;
}

void CStudentController::UpdateAnnouncedClassroom(const ClassroomPtr& spExisting, const ClassroomPtr& spAnnounced,
                                                  const std::shared_ptr<IStudentClassroomEvents>& spEvents) {
    spExisting->SetName(spAnnounced->GetName());
    if (spExisting->GetConnected()) {
        // The joined classroom keeps how it was joined: its open-enrolment
        // flag decides between leaving and a rejoin period.
        return;
    }
    // Heard again: a teacher that announces at its pace, whose report goes
    // ahead of those of ids heard once (an announce flood's).
    const bool bOpen = spAnnounced->GetOpenEnrollment();
    if (bOpen == spExisting->GetOpenEnrollment()) {
        if (m_listReports.HeardAgain(spExisting->GetId())) {
            ReportWaitingListChanges(spEvents);
        }
        return;
    }
    spExisting->SetOpenEnrollment(bOpen);
    ReportListChange(spEvents, spExisting, bOpen, true);
}

void CStudentController::ReportListChange(const std::shared_ptr<IStudentClassroomEvents>& spEvents,
                                          const ClassroomPtr& spClassroom, bool bAvailable, bool bAhead) {
    m_listReports.Note(spClassroom, bAvailable, bAhead);
    ReportWaitingListChanges(spEvents);
}

void CStudentController::ReportWaitingListChanges(const std::shared_ptr<IStudentClassroomEvents>& spEvents) {
    for (const auto& report : m_listReports.Take()) {
        if (report.bAvailable) {
            spEvents->OnClassroomAvailable(report.spClassroom);
        } else {
            spEvents->OnClassroomUnavailable(report.spClassroom);
        }
    }
}

bool CStudentController::CheckClassroomEngine(const ClassroomPtr& spConnected, const ClassroomPtr& spRequested) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_stateMutex);
        if (m_eConnectionState != orlune::eConnecting) {
            return true;
        }
        std::uint32_t nConnectedIP = 0;
        std::uint32_t nRequestedIP = 0;
        std::string strConnectedId;
        std::string strRequestedId;
        if (!GetClassroomInfo(spConnected, nConnectedIP, strConnectedId) ||
            !GetClassroomInfo(spRequested, nRequestedIP, strRequestedId)) {
            return false;
        }
        if (strConnectedId != strRequestedId) {
            return true;
        }
        if (!m_spConnectorManager) {
            orlune::LogError("CStudentController::CheckClassroomEngine - invalid connector engine.");
            return false;
        }
        switch (m_spConnectorManager->m_ConnectionState.Get()) {
            case orlune::eConnected:
                return DisconnectClassroom(spConnected);
            case orlune::eDisconnected:
                if (nConnectedIP == nRequestedIP) {
                    return ConnectClassroomEngine(spConnected);
                }
                return DisconnectClassroom(spConnected);
            default:
                return true;
        }
    });
}

bool CStudentController::RemoveClassroom(const std::string& strId, bool bLeave) {
    return ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<IStudentClassroomEvents> spEvents;
        if (!GetClassroomEvents(spEvents)) {
            orlune::LogError("CStudentController::RemoveClassroom - null classroom events handler.");
            return false;
        }
        std::shared_ptr<IOrluneClassroomManager> spManager;
        if (!GetClassroomManager(spManager)) {
            orlune::LogError("CStudentController::RemoveClassroom - null classroom manager object.");
            return false;
        }
        // Under the state mutex, so a join cannot flag the entry connected
        // between the test and the removal.
        Lock lock(m_stateMutex);
        ClassroomPtr spClassroom;
        if (!spManager->GetClassroom(strId, spClassroom) || !spClassroom) {
            return true;
        }
        if (spClassroom->GetConnected()) {
            return true;
        }
        const bool result = spManager->RemoveClassroom(spClassroom);
        if (!bLeave) {
            ReportListChange(spEvents, spClassroom, false);
        } else {
            m_listReports.Now(spClassroom, false);
            spEvents->OnClassroomUnavailable(spClassroom);
        }
        return result;
    });
}

void CStudentController::OnMsgTeacherLeaving(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spLeaving = std::dynamic_pointer_cast<COrluneMessageTeacherLeaving>(message);
        if (!spLeaving) {
            orlune::LogError("CStudentController::OnMsgTeacherLeaving - invalid input parameter.");
            return;
        }
        std::shared_ptr<IOrluneClassroomManager> spManager;
        if (!GetClassroomManager(spManager)) {
            orlune::LogError("CStudentController::OnMsgTeacherLeaving - null classroom manager object.");
            return;
        }
        const std::string& strId = spLeaving->m_strClassroomId;
        Lock lock(m_stateMutex);
        ClassroomPtr spExisting;
        if (!spManager->GetClassroom(strId, spExisting) || !spExisting) {
            return;
        }
        std::uint32_t nPinned = 0;
        std::string strIgnored;
        if (!GetClassroomInfo(spExisting, nPinned, strIgnored)) {
            return;
        }
        if (nPinned != spLeaving->m_nIPAddress) {
            m_refusalLog.Warning("CStudentController::OnMsgTeacherLeaving - dropped leaving for classroom " + strId +
                                 " from " + orlune::ip_address_to_string(spLeaving->m_nIPAddress) +
                                 ", its teacher is at " + orlune::ip_address_to_string(nPinned) + ".");
            return;
        }
        RemoveClassroom(strId);
        ClassroomPtr spStill;
        if (spManager->GetClassroom(strId, spStill) && spStill) {
            // Joined: the entry and with it the pin stay.
            return;
        }
        // Pins whose hold is over are forgotten here, so the map stays small.
        std::erase_if(m_mapLeftClassrooms, [](const auto& entry) {
            const auto spStamp = std::dynamic_pointer_cast<IOrluneEntityTimestamp>(entry.second);
            return !spStamp || spStamp->GetDuration() > orlune::limits::kLeftTeacherPinHold.count();
        });
        HoldLeftTeacherPin(strId, spExisting);
    });
}

void CStudentController::HoldLeftTeacherPin(const std::string& strId, const ClassroomPtr& spClassroom) {
    auto spStamp = std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spClassroom);
    if (!spStamp) {
        return;
    }
    if (m_mapLeftClassrooms.size() >= orlune::limits::kLeftTeacherPins && !m_mapLeftClassrooms.contains(strId)) {
        const auto oldest = std::max_element(
            m_mapLeftClassrooms.begin(), m_mapLeftClassrooms.end(), [](const auto& left, const auto& right) {
                return CClassroomOfferCap::AgeOf(left.second) < CClassroomOfferCap::AgeOf(right.second);
            });
        m_mapLeftClassrooms.erase(oldest);
    }
    spStamp->RefreshDuration();
    m_mapLeftClassrooms[strId] = spClassroom;
}

bool CStudentController::RefreshClassrooms(std::uint64_t nMaxAge) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted) {
            orlune::LogWarning("CStudentController::RefreshClassrooms - controller is not started.");
            return false;
        }
        std::shared_ptr<IOrluneClassroomManager> spManager;
        if (!GetClassroomManager(spManager)) {
            orlune::LogError("CStudentController::RefreshClassrooms - null classroom manager object.");
            return false;
        }
        std::shared_ptr<IStudentClassroomEvents> spEvents;
        if (!GetClassroomEvents(spEvents)) {
            orlune::LogError("CStudentController::RefreshClassrooms - null classroom events handler.");
            return false;
        }
        std::vector<ClassroomPtr> vecClassrooms;
        if (!spManager->GetClassrooms(IOrluneClassroomManager::eFilterAll, vecClassrooms)) {
            orlune::LogError("CStudentController::RefreshClassrooms - can't get classroom object.");
            return false;
        }
        bool result = true;
        for (const auto& spClassroom : vecClassrooms) {
            auto spStamp = std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spClassroom);
            if (!spStamp) {
                orlune::LogWarning("CStudentController::RefreshClassrooms - can't get timestamp object.");
                continue;
            }
            const auto nAge = spStamp->GetDuration();
            if (nAge > 0 && static_cast<std::uint64_t>(nAge) > nMaxAge && !RemoveClassroom(spClassroom->GetId())) {
                orlune::LogWarning("CStudentController::RefreshClassrooms - failed to remove dangling classroom \"" +
                                   orlune::q_string_To_ansi(spClassroom->GetName()) + "\".");
                result = false;
            }
        }
        // Reports that waited for their turn go out now at the latest.
        {
            Lock lock(m_stateMutex);
            ReportWaitingListChanges(spEvents);
        }
        return result;
    });
}

void CStudentController::OnMsgNetworkError(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spError = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
        if (!spError) {
            orlune::LogError("CStudentController::OnMsgNetworkError - null network error message.");
            return;
        }
        Lock lock(m_stateMutex);
        ClassroomPtr spConnected;
        const bool bConnected = GetConnectedClassroom(spConnected) && spConnected;
        switch (spError->m_eErrorSource) {
            case orlune::eDiscoveryEngine:
                if (bConnected) {
                    DisconnectClassroom(spConnected);
                }
                if (m_eConnectionState != orlune::eDisconnected) {
                    SetConnectionState(orlune::eDisconnected);
                }
                break;
            case orlune::eClassConnectorEngine:
                if (!bConnected) {
                    break;
                }
                if (spConnected->GetOpenEnrollment()) {
                    DisconnectClassroom(spConnected);
                } else {
                    StartRejoinClassroomsThread();
                }
                break;
            default:
                break;
        }
    });
}

void CStudentController::StartRejoinClassroomsThread() {
    ORLUNE_GUARDED_VOID([&] {
        Lock lock(m_stateMutex);
        if (m_threadRejoinClassrooms.joinable()) {
            return;
        }
        SetConnectionState(orlune::eConnecting);
        m_bStopRejoinClassrooms = false;
        std::shared_ptr<IStudentDataRequest> spData;
        if (!GetStudentData(spData)) {
            orlune::LogError("CStudentController::StartRejoinClassroomsThread cannot get the student data");
            return;
        }
        const std::uint16_t nRejoin = spData->GetRejoinTimeout();
        const std::uint16_t nNoInternet = spData->GetRejoinNoInternetTimeout();
        m_threadRejoinClassrooms = std::thread([this, nRejoin, nNoInternet, nSession = m_nSession.load()] {
            DoRejoinClassroomsThread(nRejoin, nNoInternet, nSession);
        });
    });
}

void CStudentController::StopRejoinClassroomsThread() {
    ORLUNE_GUARDED_VOID([&] {
        // The rejoin thread never takes the state mutex, so joining it here
        // under that mutex cannot wait for ourselves.
        Lock lock(m_stateMutex);
        if (!m_threadRejoinClassrooms.joinable()) {
            return;
        }
        m_bStopRejoinClassrooms = true;
        m_threadRejoinClassrooms.join();
        m_threadRejoinClassrooms = std::thread();
    });
}

void CStudentController::DoRejoinClassroomsThread(std::uint16_t nRejoinTimeout, std::uint16_t nNoInternetTimeout,
                                                  std::uint32_t nSession) {
    ORLUNE_GUARDED_VOID([&] {
        orlune::LogInfo("CStudentController::DoRejoinClassroomsThread - entering.");
        std::shared_ptr<IStudentDataRequest> spData;
        if (!GetStudentData(spData)) {
            orlune::LogError("CStudentController::DoRejoinClassroomsThread cannot get the student data");
            return;
        }
        if (nNoInternetTimeout != 0 && !m_bStopRejoinClassrooms) {
            for (unsigned nSecond = 1;; ++nSecond) {
                for (int step = 0; step < kStepsPerSecond && !m_bStopRejoinClassrooms; ++step) {
                    std::this_thread::sleep_for(orlune::limits::kRejoinStep);
                }
                if (m_bStopRejoinClassrooms) {
                    break;
                }
                if (nSecond >= nRejoinTimeout + kRejoinGraceSeconds && spData->IsInternetAvailable()) {
                    break;
                }
                if (nSecond >= nNoInternetTimeout) {
                    break;
                }
            }
        }
        if (m_bStopRejoinClassrooms) {
            orlune::LogInfo("CStudentController::DoRejoinClassroomsThread - exiting.");
            return;
        }
        ClassroomPtr spConnected;
        if (!GetConnectedClassroom(spConnected) || !spConnected) {
            orlune::LogError("CStudentController::DoRejoinClassroomsThread - can't get connected classroom object.");
            return;
        }
        auto spEvent =
            std::dynamic_pointer_cast<COrluneEventLocal>(COrluneMessageFactory::CreateMessage(orlune::eEventLocal));
        if (!spEvent) {
            orlune::LogError("CStudentController::DoRejoinClassroomsThread - could not create genereal event message.");
        } else {
            spEvent->m_nType = nSession;
            if (!m_spClassroomQueue->AddMessage(spEvent)) {
                orlune::LogError(
                    "CStudentController::DoRejoinClassroomsThread - can't add disconnect messege in queue");
            }
        }
        orlune::LogInfo("CStudentController::DoRejoinClassroomsThread - exiting.");
    });
}
