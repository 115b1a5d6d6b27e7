#include "CStudentDaemonService.h"

#include "processes/AppManager.h"
#include "CommandHandler.h"
#include "IPowerControl.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "processes/ProcessHandler.h"
#include "UserHandler.h"

CStudentDaemonService::CStudentDaemonService(UserHandler& users, std::shared_ptr<IPowerControl> pPower)
    : m_users(users), m_pPower(std::move(pPower)) {}

std::optional<int> CStudentDaemonService::ParseControl(const std::string& strValue) {
    if (strValue.size() == 1 && strValue[0] >= '0' && strValue[0] <= '2') {
        return strValue[0] - '0';
    }
    return std::nullopt;
}

bool CStudentDaemonService::IsAcceptedPeer(const COrluneIPCPeer& peer) const {
    const auto console = m_users.GetCurrentUser();
    return console && peer.GetUid() == console->nUid && peer.RunsExecutable(AppManager::GetApplicationPath());
}

void CStudentDaemonService::Handle(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                                   const COrluneIPCPeer& peer) {
    if (!IsAcceptedPeer(peer)) {
        orlune::LogWarning("CStudentDaemonService - refused a message from pid " + std::to_string(peer.GetPid()) +
                           " uid " + std::to_string(peer.GetUid()) + ".");
        return;
    }
    COrluneIPCMessage answer;
    if (request.Has("isAppRunning")) {
        const auto copies = ProcessHandler::GetPidsOf(AppManager::GetApplicationPath(), peer.GetUid());
        answer.Set(XPCManager::kResponseKey, copies.size() > 1 ? "1" : "0");
        reply->Send(answer);
        return;
    }
    if (request.Has("reloadPreferences")) {
        m_users.ReloadUserTracking();
        reply->Send(answer);
        return;
    }
    if (const auto control = request.Get("control")) {
        reply->Send(answer);
        const auto nCommand = ParseControl(*control);
        if (!nCommand) {
            orlune::LogWarning("CStudentDaemonService - control value refused: not 0, 1 or 2.");
            return;
        }
        // After the reply has left.
        orlune::COrluneMainQueue::Post([this, alive = std::weak_ptr<bool>(m_pAlive), nCommand = *nCommand] {
            if (alive.lock() && m_pPower) {
                CommandHandler::ProcessCommand(nCommand, *m_pPower, m_users.GetCurrentUser());
            }
        });
    }
}
