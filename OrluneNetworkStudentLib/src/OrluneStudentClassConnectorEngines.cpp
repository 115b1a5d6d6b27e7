// The connector's side engines other than the demo's: the thumbnail sender,
// the remote-control engine, the engines' global events and the order in
// which the engines stop. Everything here runs on the connector's queue
// thread (the engine stop also from the destructor, after that thread).

#include "OrluneConnectorInbox.h"
#include "OrluneDemoReceiverEngine.h"
#include "OrluneEngineEventFilter.h"
#include "OrluneEventGlobal.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageLiveViewStart.h"
#include "OrluneMessageRemoteControlStart.h"
#include "OrluneRemoteControlEngine.h"
#include "OrluneStudentClassConnectorManager.h"
#include "OrluneThumbnailSenderEngine.h"

namespace {

// The code of a global event that reports the MCS link closed.
constexpr std::uint32_t kLinkClosed = 1;

}  // namespace

std::shared_ptr<COrluneEngineEventFilter> COrluneStudentClassConnectorManager::MakeEngineFilter(
    const char* engineName, std::initializer_list<std::uint32_t> allowedTypes,
    std::initializer_list<std::uint32_t> globalCodes) {
    const std::weak_ptr<IOrluneGlobalEvents> inbox = m_spInbox;
    return std::make_shared<COrluneEngineEventFilter>(inbox, engineName, allowedTypes, globalCodes);
}

// ---------------------------------------------------------------- thumbnails

bool COrluneStudentClassConnectorManager::StartThumbnailEngine() {
    return ORLUNE_GUARDED(false, [&] {
        if (m_spThumbnailEngine) {
            orlune::LogWarning(
                "COrluneStudentClassConnectorManager::StartThumbnailEngine - Thumbnail engine already exists.");
            return false;
        }
        m_spThumbnailEngine =
            std::make_shared<COrluneThumbnailSenderEngine>(m_nMCSId, m_nTeacherIPAddress, m_nThumbnailPort);
        m_spThumbnailFilter = MakeEngineFilter("thumbnail sender", {orlune::eEventNetworkError});
        m_spThumbnailEngine->Advise(m_spThumbnailFilter);
        return m_spThumbnailEngine->Start();
    });
}

bool COrluneStudentClassConnectorManager::StopThumbnailEngine() {
    return ORLUNE_GUARDED(false, [&] {
        bool result = true;
        if (m_spThumbnailEngine && !m_spThumbnailEngine->Stop()) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::StopThumbnailEngine - cannot disconnect from target.");
            result = false;
        }
        m_spThumbnailEngine.reset();
        m_spThumbnailFilter.reset();
        return result;
    });
}

bool COrluneStudentClassConnectorManager::HandleFrameRequest(const MessagePtr& message, MessagePtr& forward) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spThumbnailEngine || !m_spThumbnailEngine->RequestUpdate(message)) {
            return false;
        }
        forward = message;
        return true;
    });
}

bool COrluneStudentClassConnectorManager::HandleLiveViewStart(const MessagePtr& message, MessagePtr& forward) {
    return ORLUNE_GUARDED(false, [&] {
        auto start = std::dynamic_pointer_cast<COrluneMessageLiveViewStart>(message);
        if (!start) {
            orlune::LogError("COrluneStudentClassConnectorManager::HandleLiveViewStart - message is null.");
            return false;
        }
        if (!m_spThumbnailEngine) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneStudentClassConnectorManager::HandleLiveViewStart - Thumbnail engine is null.");
            return false;
        }
        if (!m_spThumbnailEngine->EnableLiveView(start->m_nCompression, start->m_nMaxFPS)) {
            return false;
        }
        forward = message;
        return true;
    });
}

bool COrluneStudentClassConnectorManager::HandleLiveViewStop(const MessagePtr& message, MessagePtr& forward) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spThumbnailEngine) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneStudentClassConnectorManager::HandleLiveViewStop - Thumbnail engine is null.");
            return false;
        }
        m_spThumbnailEngine->DisableLiveView();
        forward = message;
        return true;
    });
}

// ---------------------------------------------------------------- remote control

bool COrluneStudentClassConnectorManager::StartRemoteControlEngine(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_spRemoteControlEngine) {
            ORLUNE_LOG_LIMITED(
                orlune::eWarning,
                "COrluneStudentClassConnectorManager::StartRemoteControlEngine - engine already running.");
            return false;
        }
        auto start = std::dynamic_pointer_cast<COrluneMessageRemoteControlStart>(message);
        if (!start) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::StartRemoteControlEngine - received invalid start "
                "remote control or showcase message.");
            return false;
        }
        m_spRemoteControlEngine = std::make_shared<COrluneRemoteControlEngine>(m_nMCSId);
        m_spRemoteControlFilter =
            MakeEngineFilter("remote-control engine", {orlune::eRemoteControlHookCommand, orlune::eEventNetworkError});
        m_spRemoteControlEngine->Advise(m_spRemoteControlFilter);
        m_spRemoteControlEngine->SetSocketTimeout(m_nTimeout);
        // Only the teacher may watch this screen and steer its input.
        m_spRemoteControlEngine->SetPeerAddress(m_nTeacherIPAddress);
        if (!m_spRemoteControlEngine->StartRemoteControlEngineSender(start->m_nPort)) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::StartRemoteControlEngine - cannot connect to target.");
            return false;
        }
        return true;
    });
}

bool COrluneStudentClassConnectorManager::StopRemoteControlEngine() {
    return ORLUNE_GUARDED(false, [&] {
        bool result = true;
        if (m_spRemoteControlEngine && !m_spRemoteControlEngine->StopRemoteControlEngineSender()) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::StopRemoteControlEngine - cannot disconnect from target.");
            result = false;
        }
        m_spRemoteControlEngine.reset();
        m_spRemoteControlFilter.reset();
        return result;
    });
}

// ---------------------------------------------------------------- engine events

bool COrluneStudentClassConnectorManager::HandleEventGlobal(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        auto event = std::dynamic_pointer_cast<COrluneEventGlobal>(message);
        if (!event) {
            orlune::LogError("COrluneStudentClassConnectorManager::HandleEventGlobal - message is null.");
            return false;
        }
        switch (event->nType) {
            case kLinkClosed:
                return Disconnect();
            case COrluneEngineEventFilter::kSenderListening:
                return HandleShowcaseSenderListening(event->m_spMessage);
            case COrluneDemoReceiverEngine::kCannotShowEvent:
                return HandleReceiverCannotShow();
            default:
                return true;
        }
    });
}

void COrluneStudentClassConnectorManager::DisconnectEngines() {
    StopThumbnailEngine();
    StopDemoEngine();
    StopShowcaseEngine();
    StopRemoteControlEngine();
    m_nMCSId = kNoMCSId;
    m_nLocalIPAddress = 0;
}
