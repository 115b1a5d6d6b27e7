// Joining and leaving a classroom.

#include "IOrluneEntityInfo.h"
#include "OrluneEventConnectionState.h"
#include "OrluneEventLocal.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageFactory.h"
#include "OrluneStudentClassConnectorManager.h"
#include "OrluneStudentDiscoveryEngine.h"
#include "RemoteControlKeyState.h"
#include "StudentController.h"

using Lock = std::lock_guard<std::recursive_mutex>;

bool CStudentController::Connect(const std::string& strClassroomId) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted) {
            orlune::LogWarning("CStudentController::Connect - controller is not started.");
            return false;
        }
        // Held over the test and the join, so that a teacher's invitation on
        // the discovery queue cannot start a second join meanwhile.
        Lock lock(m_stateMutex);
        if (m_eConnectionState != orlune::eDisconnected) {
            orlune::LogWarning("CStudentController::Connect - connection should be in Disconnected state" +
                               GetConnectionState());
            return false;
        }
        std::shared_ptr<IOrluneClassroomManager> spManager;
        if (!GetClassroomManager(spManager)) {
            orlune::LogError("CStudentController::Connect - null classroom manager object.");
            return false;
        }
        ClassroomPtr spClassroom;
        if (!spManager->GetClassroom(strClassroomId, spClassroom) || !spClassroom) {
            orlune::LogError("CStudentController::Connect - can't get classroom object.");
            return false;
        }
        if (!spClassroom->GetOpenEnrollment()) {
            std::shared_ptr<IStudentClassroomEvents> spEvents;
            if (!GetClassroomEvents(spEvents)) {
                orlune::LogError("CStudentController::Connect - null classroom events handler.");
                return false;
            }
            m_listReports.Now(spClassroom, true);
            spEvents->OnClassroomAvailable(spClassroom);
        }
        return ConnectClassroom(spClassroom, false);
    });
}

bool CStudentController::ConnectClassroom(const ClassroomPtr& spClassroom, bool bNotifyAvailable) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_stateMutex);
        if (m_eConnectionState != orlune::eDisconnected) {
            orlune::LogWarning("CStudentController::ConnectClassroom - connection should be in Disconnected state" +
                               GetConnectionState());
            return false;
        }
        if (!spClassroom) {
            orlune::LogError("CStudentController::ConnectClassroom - invalid classroom object.");
            return false;
        }
        if (spClassroom->GetConnected()) {
            orlune::LogWarning("CStudentController::ConnectClassroom - classroom connected flag is true.");
            return true;
        }
        if (bNotifyAvailable) {
            std::shared_ptr<IStudentClassroomEvents> spEvents;
            if (GetClassroomEvents(spEvents)) {
                m_listReports.Now(spClassroom, true);
                spEvents->OnClassroomAvailable(spClassroom);
            } else {
                orlune::LogError("CStudentController::ConnectClassroom - null classroom events handler.");
            }
        }
        return ConnectClassroomEngine(spClassroom);
    });
}

bool CStudentController::ConnectClassroomEngine(const ClassroomPtr& spClassroom) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spConnectorManager) {
            orlune::LogError("CStudentController::ConnectClassroomEngine - invalid connector engine.");
            return false;
        }
        if (!spClassroom) {
            orlune::LogError("CStudentController::ConnectClassroomEngine - invalid classroom object.");
            return false;
        }
        auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom);
        if (!spInfo) {
            orlune::LogError("CStudentController::ConnectClassroomEngine - can't get classroom info object.");
            return false;
        }
        Lock lock(m_stateMutex);
        spClassroom->SetConnected(true);
        SetConnectionState(orlune::eConnecting);
        if (!m_spConnectorManager->ConnectClassroom(spInfo->GetIPAddress(), spClassroom->GetName())) {
            SetConnectionState(orlune::eDisconnected);
            spClassroom->SetConnected(false);
            return false;
        }
        return true;
    });
}

bool CStudentController::GetClassroomInfo(const ClassroomPtr& spClassroom, std::uint32_t& nIPAddress,
                                          std::string& strMachineId) {
    return ORLUNE_GUARDED(false, [&] {
        if (!spClassroom) {
            orlune::LogError("CStudentController::GetClassroomInfo - invalid classroom object.");
            return false;
        }
        auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom);
        if (!spInfo) {
            orlune::LogError("CStudentController::GetClassroomInfo - can't get info object.");
            return false;
        }
        nIPAddress = spInfo->GetIPAddress();
        strMachineId = spInfo->GetMachineId();
        return true;
    });
}

bool CStudentController::Disconnect() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted) {
            orlune::LogWarning("CStudentController::Disconnect - controller is not started.");
            return false;
        }
        // The state and the session it belongs to are read as one.
        Lock lock(m_stateMutex);
        if (m_eConnectionState == orlune::eDisconnected) {
            // As the application ends outside a class: nothing to leave.
            orlune::LogInfo("CStudentController::Disconnect - not in a classroom; nothing to leave.");
            return false;
        }
        if (m_eConnectionState != orlune::eConnected) {
            orlune::LogWarning("CStudentController::Disconnect - connection should be in Connected state" +
                               GetConnectionState());
            return false;
        }
        auto spEvent =
            std::dynamic_pointer_cast<COrluneEventLocal>(COrluneMessageFactory::CreateMessage(orlune::eEventLocal));
        if (!spEvent) {
            orlune::LogError("CStudentController::Disconnect - could not create event message.");
            return false;
        }
        // The session to leave: should it end some other way while the
        // request waits in the queue, the request must not end the next one.
        spEvent->m_nType = m_nSession;
        // The leave runs on the classroom queue, after every command queued
        // before it.
        return m_spClassroomQueue->AddMessage(spEvent);
    });
}

void CStudentController::OnEventLocal(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        Lock lock(m_stateMutex);
        const orlune::ConnectionState eState = m_eConnectionState;
        auto spEvent = std::dynamic_pointer_cast<COrluneEventLocal>(message);
        if ((eState != orlune::eConnected && eState != orlune::eConnecting) || !spEvent) {
            return;
        }
        if (spEvent->m_nType != m_nSession) {
            orlune::LogInfo("CStudentController::Disconnect - the classroom to leave was already left.");
            return;
        }
        ClassroomPtr spClassroom;
        if (GetConnectedClassroom(spClassroom) && spClassroom) {
            DisconnectClassroom(spClassroom);
        } else {
            orlune::LogError("CStudentController::Disconnect - can't get connected classroom object.");
        }
    });
}

bool CStudentController::DisconnectClassroom(const ClassroomPtr& spClassroom) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_stateMutex);
        const orlune::ConnectionState eState = m_eConnectionState;
        if (eState == orlune::eDisconnected || eState == orlune::eDisconnecting) {
            orlune::LogWarning(
                "CStudentController::DisconnectClassroom - connection should be in Connected or Connecting state" +
                GetConnectionState());
            return false;
        }
        bool result = true;
        if (spClassroom) {
            spClassroom->SetConnected(false);
            result = RemoveClassroom(spClassroom->GetId(), true);
        }
        if (!m_spConnectorManager) {
            orlune::LogError("CStudentController::DisconnectClassroom - invalid connector engine.");
            SetConnectionState(orlune::eDisconnected);
            return false;
        }
        switch (m_spConnectorManager->m_ConnectionState.Get()) {
            case orlune::eConnected:
            case orlune::eConnecting:
                SetConnectionState(orlune::eDisconnecting);
                result = m_spConnectorManager->DisconnectClassroom() && result;
                break;
            case orlune::eDisconnected:
                SetConnectionState(orlune::eDisconnected);
                break;
            case orlune::eDisconnecting:
                SetConnectionState(orlune::eDisconnecting);
                break;
        }
        return result;
    });
}

bool CStudentController::GetConnectedClassroom(ClassroomPtr& spClassroom) const {
    return ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<IOrluneClassroomManager> spManager;
        if (!GetClassroomManager(spManager)) {
            orlune::LogError("CStudentController::GetConnectedClassroom - null classroom manager object.");
            return false;
        }
        return spManager->GetConnectedClassroom(spClassroom);
    });
}

bool CStudentController::RequestConnection(const std::string& strClassroomCode) const {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted) {
            orlune::LogWarning("CStudentController::RequestConnection - controller is not started.");
            return false;
        }
        if (m_eConnectionState != orlune::eDisconnected) {
            orlune::LogWarning("CStudentController::RequestConnection - connection should be in Disconnected state" +
                               GetConnectionState());
            return false;
        }
        if (!m_spDiscoveryEngine) {
            return false;
        }
        return m_spDiscoveryEngine->RequestConnection(strClassroomCode);
    });
}

bool CStudentController::SendData(std::uint16_t nType, const std::uint8_t* pData, std::uint32_t nSize) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bStarted) {
            orlune::LogWarning("CStudentController::SendData - controller is not started.");
            return false;
        }
        if (m_eConnectionState != orlune::eConnected) {
            orlune::LogWarning("CStudentController::SendData - student is not connected" + GetConnectionState());
            return false;
        }
        if (!m_spConnectorManager) {
            orlune::LogError("CStudentController::SendData - invalid connector engine.");
            return false;
        }
        auto spMessage = std::dynamic_pointer_cast<COrluneMessageDataContainer>(
            COrluneMessageFactory::CreateMessage(orlune::eDataContainer));
        if (!spMessage) {
            return false;
        }
        spMessage->SetType(nType);
        if (nSize != 0 && (pData == nullptr || !spMessage->SetData(nSize, pData))) {
            return false;
        }
        return m_spConnectorManager->SendData(spMessage);
    });
}

void CStudentController::OnEventConnectionState(const MessagePtr& message) {
    ORLUNE_GUARDED_VOID([&] {
        auto spEvent = std::dynamic_pointer_cast<COrluneEventConnectionState>(message);
        if (!spEvent) {
            orlune::LogError("CStudentController::OnEventConnectionState - invalid input parameter.");
            return;
        }
        Lock lock(m_stateMutex);
        if (spEvent->nState == orlune::eConnected) {
            StopRejoinClassroomsThread();
            SetConnectionState(orlune::eConnected);
        } else if (spEvent->nState == orlune::eDisconnected) {
            if (m_eConnectionState == orlune::eConnected) {
                return;
            }
            StopRejoinClassroomsThread();
            // A join that failed leaves no classroom flagged connected, or
            // the next join would find the flag and do nothing.
            ClassroomPtr spClassroom;
            if (GetConnectedClassroom(spClassroom) && spClassroom) {
                spClassroom->SetConnected(false);
            }
            SetConnectionState(orlune::eDisconnected);
            // A session's modifiers never carry over into the next one.
            m_spKeyState->Reset();
        }
    });
}
