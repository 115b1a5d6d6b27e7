#include "CStudentDaemonService.h"

#include "processes/AppManager.h"
#include "CommandHandler.h"
#include "IPowerControl.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "processes/ProcessHandler.h"
#include "UserHandler.h"

CStudentDaemonService::CStudentDaemonService(UserHandler& users, std::shared_ptr<IPowerControl> pPower,
                                             std::shared_ptr<IOrlunePeerAuthority> pAuthority)
    : m_users(users), m_pPower(std::move(pPower)), m_pAuthority(std::move(pAuthority)) {}

std::optional<int> CStudentDaemonService::ParseControl(const std::string& strValue) {
    if (strValue.size() == 1 && strValue[0] >= '0' && strValue[0] <= '2') {
        return strValue[0] - '0';
    }
    return std::nullopt;
}

bool CStudentDaemonService::IsConsoleUser(uid_t nUid) const {
    const auto console = m_users.GetCurrentUser();
    return console && console->nUid == nUid;
}

bool CStudentDaemonService::IsAcceptedPeer(const COrluneIPCPeer& peer) const {
    return IsConsoleUser(peer.GetUid()) && peer.RunsExecutable(AppManager::GetApplicationPath());
}

void CStudentDaemonService::Handle(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                                   const COrluneIPCPeer& peer) {
    if (!IsAcceptedPeer(peer)) {
        if (const auto line =
                m_refusalLog.Pass("CStudentDaemonService - refused a message from pid " +
                                  std::to_string(peer.GetPid()) + " uid " + std::to_string(peer.GetUid()) + ".")) {
            orlune::LogWarning(*line);
        }
        reply->Refuse();
        return;
    }
    if (m_heard) {
        m_heard(peer.GetPid());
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
            ORLUNE_LOG_LIMITED(orlune::eWarning, "CStudentDaemonService - control value refused: not 0, 1 or 2.");
            return;
        }
        // Named now, while the connection pins the process.
        const auto subject = IOrlunePeerAuthority::CSubject::Of(peer);
        // After the reply has left.
        orlune::COrluneMainQueue::Post([this, alive = std::weak_ptr<bool>(m_pAlive), nCommand = *nCommand, subject] {
            if (alive.lock() && m_pPower) {
                PassOn(nCommand, subject);
            }
        });
    }
}

void CStudentDaemonService::PassOn(int nCommand, const std::optional<IOrlunePeerAuthority::CSubject>& subject) {
    const std::string strNotPassed =
        "CStudentDaemonService - power command " + std::to_string(nCommand) + " not passed on: ";
    if (!subject) {
        ORLUNE_LOG_LIMITED(orlune::eWarning, strNotPassed + "the asking process has gone.");
        return;
    }
    if (nCommand == 2) {
        if (!IsConsoleUser(subject->nUid)) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               strNotPassed + "uid " + std::to_string(subject->nUid) + " left the console.");
            return;
        }
        CommandHandler::ProcessCommand(nCommand, *m_pPower, m_users.GetCurrentUser());
        return;
    }
    auto actions = m_pPower->GetRequiredActions(nCommand == 1, subject->nUid);
    if (!actions) {
        orlune::LogError(strNotPassed + "the power manager cannot say what it requires.");
        return;
    }
    AuthorizeThenPassOn(nCommand, *subject, std::move(*actions));
}

void CStudentDaemonService::AuthorizeThenPassOn(int nCommand, const IOrlunePeerAuthority::CSubject& subject,
                                                std::vector<std::string> actions) {
    if (actions.empty()) {
        CommandHandler::ProcessCommand(nCommand, *m_pPower, m_users.GetCurrentUser());
        return;
    }
    const std::string strNotPassed = "CStudentDaemonService - power command " + std::to_string(nCommand) +
                                     " not passed on: uid " + std::to_string(subject.nUid);
    const std::string strAction = actions.front();
    actions.erase(actions.begin());
    auto onAnswer = [this, alive = std::weak_ptr<bool>(m_pAlive), nCommand, subject, actions, strAction,
                     strNotPassed](bool bAuthorized) {
        if (!alive.lock()) {
            return;
        }
        if (!bAuthorized) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, strNotPassed + " does not hold " + strAction + ".");
            return;
        }
        AuthorizeThenPassOn(nCommand, subject, actions);
    };
    // Nobody is asked to authenticate: the command comes from afar, not from
    // the user at the console.
    if (!m_pAuthority || !m_pAuthority->CheckAuthorization(subject, strAction, false, onAnswer)) {
        ORLUNE_LOG_LIMITED(orlune::eWarning, strNotPassed + ": polkit cannot be asked now.");
    }
}
