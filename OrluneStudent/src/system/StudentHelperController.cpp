#include "system/StudentHelperController.h"

#include "OrluneGuard.h"
#include "helper/OrluneHelperManager.h"
#include "ipc/OrluneIPCSettings.h"
#include "processes/OrluneInstalledPaths.h"
#include "OrluneLogger.h"
#include "settings/OrluneMachineFile.h"
#include "logging/OrluneSystemLog.h"

namespace orlune {

struct CStudentHelperController::CPending {
    Completion completion;
    std::shared_ptr<COrluneMainQueueTimer> pTimer;
};

std::shared_ptr<CStudentHelperController> CStudentHelperController::Create() {
    return Create(Limits{});
}

std::shared_ptr<CStudentHelperController> CStudentHelperController::Create(Limits limits) {
    return std::shared_ptr<CStudentHelperController>(new CStudentHelperController(limits));
}

CStudentHelperController::CStudentHelperController(Limits limits)
    : m_settings(COrluneMachineFile::Load(COrluneMachineFile::GetPath())), m_limits(limits) {}

std::int64_t CStudentHelperController::startupPreferenceType() const {
    return m_settings.GetInteger(kStartupType).value_or(0);
}

void CStudentHelperController::setStartupPreference(std::uint8_t nType, Completion completion) {
    if (m_pPending) {
        LogWarning("CStudentHelperController: a startup type change is already waiting for the helper");
        if (completion) {
            ORLUNE_GUARDED_VOID([&] { completion(false); });
        }
        return;
    }
    auto pRequest = std::make_shared<CPending>();
    pRequest->completion = std::move(completion);
    m_pPending = pRequest;

    const std::weak_ptr<CStudentHelperController> weakSelf = weak_from_this();
    const auto onReply = [weakSelf, pRequest, nType](const COrluneIPCMessage& reply) {
        const auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        const auto response = reply.Get(XPCManager::kResponseKey);
        if (!response) {
            LogWarning("CStudentHelperController: the helper answered without a response");
            self->finish(pRequest, false);
            return;
        }
        const bool bSuccess = *response == kSucceeded;
        if (!bSuccess) {
            LogWarning("CStudentHelperController: the helper refused the startup type: " + *response);
        }
        // The window learns the outcome before the daemon is told.
        self->finish(pRequest, bSuccess);
        if (!bSuccess) {
            return;
        }
        self->m_settings.SetUnsigned(kStartupType, nType);
        XPCManager::SendMessage(kReloadPreferences, kReloadPreferences, kStudentDaemonService, false,
                                [](const COrluneIPCMessage&) { XPCManager::CancelService(kStudentDaemonService); });
    };
    const auto onSent = [weakSelf, pRequest](bool bSent) {
        const auto self = weakSelf.lock();
        if (self && !bSent) {
            self->finish(pRequest, false);
        }
    };
    sendMessageToHelper(kChangeStartupPreferences, std::to_string(nType), true, onReply, onSent);
}

void CStudentHelperController::sendMessageToHelper(const std::string& strKey, const std::string& strValue,
                                                   bool bStartIfNotRunning, ReplyHandler replyHandler,
                                                   SentHandler sentHandler) {
    const auto sent = [sentHandler](bool bSent) {
        if (sentHandler) {
            ORLUNE_GUARDED_VOID([&] { sentHandler(bSent); });
        }
    };
    if (!bStartIfNotRunning) {
        WriteSystemLog("Could not send the message, service is not running");
        sent(false);
        return;
    }
    const std::shared_ptr<CPending> pRequest = m_pPending;
    if (m_bInstalled) {
        send(pRequest, strKey, strValue, std::move(replyHandler), sentHandler);
        return;
    }
    arm(pRequest, m_limits.installWait, "installing it");
    const std::weak_ptr<CStudentHelperController> weakSelf = weak_from_this();
    // The manager keeps its callbacks and may call them again on a later
    // check of its own; this request takes the first call only. A helper
    // installed after the request was given up still counts as installed
    // for this controller, so that cleanHelper removes it.
    auto pAnswered = std::make_shared<bool>(false);
    const auto firstCall = [weakSelf, pAnswered]() -> std::shared_ptr<CStudentHelperController> {
        auto self = weakSelf.lock();
        if (!self || *pAnswered) {
            return nullptr;
        }
        *pAnswered = true;
        return self;
    };
    OrluneHelperManager::InstallHelperWithIdentifier(
        kStudentHelperService,
        [firstCall, pRequest, strKey, strValue, replyHandler, sentHandler] {
            const auto self = firstCall();
            if (!self) {
                return;
            }
            self->m_bInstalled = true;
            if (!pRequest || self->m_pPending == pRequest) {
                self->send(pRequest, strKey, strValue, replyHandler, sentHandler);
            }
        },
        [firstCall, pRequest, sent] {
            const auto self = firstCall();
            if (!self || (pRequest && self->m_pPending != pRequest)) {
                return;
            }
            self->m_bInstalled = false;
            XPCManager::CancelService(kStudentHelperService);
            sent(false);
        },
        m_limits.dWaitToSpawnTime);
}

void CStudentHelperController::send(const std::shared_ptr<CPending>& pRequest, const std::string& strKey,
                                    const std::string& strValue, ReplyHandler replyHandler, SentHandler sentHandler) {
    arm(pRequest, COrluneIPCSettings::GetAsyncReplyTimeout() + orlune::limits::kHelperReplyMargin,
        "waiting for its answer");
    const std::weak_ptr<CStudentHelperController> weakSelf = weak_from_this();
    const bool bQueued = XPCManager::SendMessage(
        strValue, strKey, kStudentHelperService, false,
        [weakSelf, pRequest, replyHandler](const COrluneIPCMessage& reply) {
            const auto self = weakSelf.lock();
            if (!self || !replyHandler) {
                return;
            }
            if (pRequest && self->m_pPending != pRequest) {
                LogWarning("CStudentHelperController: ignoring an answer that came after its request was given up");
                return;
            }
            ORLUNE_GUARDED_VOID([&] { replyHandler(reply); });
        });
    if (sentHandler) {
        ORLUNE_GUARDED_VOID([&] { sentHandler(bQueued); });
    }
}

void CStudentHelperController::arm(const std::shared_ptr<CPending>& pRequest, std::chrono::milliseconds timeout,
                                   const char* pStep) {
    if (!pRequest) {
        return;
    }
    if (pRequest->pTimer) {
        pRequest->pTimer->Cancel();
    }
    const std::weak_ptr<CStudentHelperController> weakSelf = weak_from_this();
    const std::string strStep = pStep;
    pRequest->pTimer = COrluneMainQueue::After(static_cast<int>(timeout.count()), [weakSelf, pRequest, strStep] {
        const auto self = weakSelf.lock();
        if (self && self->m_pPending == pRequest) {
            LogWarning("CStudentHelperController: no answer from the helper while " + strStep);
            self->finish(pRequest, false);
        }
    });
}

void CStudentHelperController::finish(const std::shared_ptr<CPending>& pRequest, bool bSuccess) {
    if (!pRequest || m_pPending != pRequest) {
        return;
    }
    if (pRequest->pTimer) {
        pRequest->pTimer->Cancel();
    }
    m_pPending.reset();
    if (pRequest->completion) {
        ORLUNE_GUARDED_VOID([&] { pRequest->completion(bSuccess); });
    }
}

void CStudentHelperController::cleanHelper() {
    if (m_pPending) {
        if (m_pPending->pTimer) {
            m_pPending->pTimer->Cancel();
        }
        m_pPending.reset();
    }
    uninstallHelper();
    XPCManager::CancelService(kStudentHelperService);
}

void CStudentHelperController::uninstallHelper() {
    if (!m_bInstalled) {
        return;
    }
    OrluneHelperManager::UninstallHelper();
    m_bInstalled = false;
}

}  // namespace orlune
