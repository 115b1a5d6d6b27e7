// What the connector does with the MCS layer's indications and the engines'
// events before they reach the controller: channel data unwrapped,
// confirmations answered with the command's parameters (the showcase in two
// steps), the demo sender's start and its screen grown too large, network
// errors that mean a student is gone, and leaves.

#include <string>

#include "OrluneConnectorLocked.h"
#include "OrluneConnectorLog.h"
#include "OrluneDemoReceiverEngine.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSDomain.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageStudentData.h"
#include "OrluneNetworkErrors.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "OrluneUserCommand.h"
#include "OrluneUserCommandManager.h"

using orlune::connector::kClass;
using orlune::connector::LogRefusal;

bool COrluneTeacherClassConnectorManager::OnIndicationEvent(const MessagePtr& message) {
    return Locked([&] {
        if (!message) {
            orlune::LogWarning(std::string(kClass) + "OnIndicationEvent - message is null.");
            return false;
        }
        if (message->GetMsgType() == orlune::eEventMCSSendData) {
            return OnIndicationSendData(message);
        }
        return HandleMessage(message);
    });
}

bool COrluneTeacherClassConnectorManager::OnGlobalEventReceived(const MessagePtr& message) {
    return Locked([&] {
        if (!message) {
            orlune::LogWarning(std::string(kClass) + "OnGlobalEventReceived - message is null.");
            return false;
        }
        return HandleMessage(message);
    });
}

bool COrluneTeacherClassConnectorManager::OnIndicationSendData(const MessagePtr& message) {
    const auto data = std::dynamic_pointer_cast<COrluneEventMCSSendData>(message);
    if (!data) {
        LogRefusal("OnIndicationSendData", "null message.");
        return false;
    }
    const MessagePtr& inner = data->m_spDataMessage;
    if (!inner) {
        return true;
    }
    if (const auto container = std::dynamic_pointer_cast<COrluneMessageDataContainer>(inner)) {
        container->SetMCSId(data->m_nSenderId);
    } else if (const auto identity = std::dynamic_pointer_cast<COrluneMessageStudentData>(inner)) {
        // The id a student claims is its own word; the link's is the MCS
        // layer's. A claimed id would let one student speak for another.
        identity->m_nMCSId = data->m_nSenderId;
        // Said who it is: the link stays past the identity deadline.
        if (m_spNodeController) {
            m_spNodeController->MarkIdentified(m_nDomainId, data->m_nSenderId);
        }
    }
    return HandleMessage(inner);
}

bool COrluneTeacherClassConnectorManager::SendParameters(std::int64_t nodeId, std::uint16_t channelId,
                                                         const MessagePtr& parameters) {
    const orlune::_q_mcs_Connection target{nodeId, 0xFFFF};
    return m_spNodeController->SendDataRequest(m_nDomainId, target, m_spNodeController->m_nNodeId, m_nTeacherUserId,
                                               channelId, parameters);
}

namespace {

// How far the presenter of a showcase is, kept in the start message's
// memory-only confirmation field: it confirms once when it joins the
// command's channel (and is then sent the start) and once more when its
// screen sender listens.
constexpr std::uint32_t kPresenterAbsent = 0;
constexpr std::uint32_t kPresenterJoined = 1;
constexpr std::uint32_t kPresenterStreaming = 2;

}  // namespace

bool COrluneTeacherClassConnectorManager::HandleCommandConfirm(const MessagePtr& message, MessagePtr& /*out*/) {
    if (!m_spUserCommandManager) {
        if (!m_spNodeController) {
            return true;
        }
        orlune::LogWarning(std::string(kClass) + "HandleCommandConfirm - command manager not initialized.");
        return false;
    }
    const auto confirm = std::dynamic_pointer_cast<COrluneMessageCommandConfirm>(message);
    if (!confirm) {
        LogRefusal("HandleCommandConfirm", "null message.");
        return false;
    }
    std::shared_ptr<COrluneUserCommand> command;
    if (!m_spUserCommandManager->GetCommand(confirm->m_nChannelId, command)) {
        return true;
    }
    // Only a student of the command is answered: another one may have
    // joined the channel through an admission it no longer holds.
    if (!command->FindUser(confirm->m_nSenderId)) {
        ORLUNE_LOG_LIMITED(orlune::eWarning, std::string(kClass) + "HandleCommandConfirm - confirmation from user " +
                                                 std::to_string(confirm->m_nSenderId) +
                                                 " outside the command, dropped.");
        return true;
    }
    const MessagePtr parameters = command->m_spParameters;
    if (command->m_eType != orlune::eFeatureShowcase) {
        return SendParameters(confirm->m_nSendingNode, confirm->m_nChannelId, parameters);
    }
    const auto showcase = std::dynamic_pointer_cast<COrluneMessageShowcaseStart>(parameters);
    if (!showcase) {
        LogRefusal("HandleCommandConfirm", "invalid showcase parameters.");
        return false;
    }
    const bool fromPresenter = confirm->m_nSenderId == showcase->m_nSourceMCSId;
    if (!fromPresenter) {
        // A viewer connects to the presenter's screen sender as soon as it
        // has the start; before that sender listens it would be refused and
        // never see the showcase, so it waits for the presenter's second
        // confirmation.
        if (showcase->m_bPresenterConfirmed == kPresenterStreaming) {
            return SendParameters(confirm->m_nSendingNode, confirm->m_nChannelId, parameters);
        }
        command->AddConnectionNodeId(confirm->m_nSendingNode);
        return true;
    }
    if (showcase->m_bPresenterConfirmed == kPresenterAbsent) {
        showcase->m_bPresenterConfirmed = kPresenterJoined;
        return SendParameters(confirm->m_nSendingNode, confirm->m_nChannelId, parameters);
    }
    showcase->m_bPresenterConfirmed = kPresenterStreaming;
    StartReceivingShowcase(showcase);
    std::vector<std::int64_t> viewers;
    command->GetConnectionNodeIds(viewers);
    bool result = true;
    for (const std::int64_t node : viewers) {
        result = SendParameters(node, confirm->m_nChannelId, parameters) && result;
    }
    return result;
}

bool COrluneTeacherClassConnectorManager::HandleEventGlobal(const MessagePtr& message, MessagePtr& out) {
    const auto event = std::dynamic_pointer_cast<COrluneEventGlobal>(message);
    if (!event) {
        LogRefusal("HandleEventGlobal", "message is null.");
        return false;
    }
    if (event->nType == COrluneDemoReceiverEngine::kCannotShowEvent) {
        // The showcase receiver's: the presenter's screen is beyond what
        // any real screen is, so only a peer's fault or ill will sends it.
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           std::string(kClass) + "HandleEventGlobal - the presenter's screen cannot be shown here.");
        return true;
    }
    if (event->nType == COrluneDemoSenderEngine::kScreenTooLargeEvent) {
        // The running demo's sender found the teacher's screen grown beyond
        // its tiles and sends nothing more. The demo is the controller's to
        // end, on its own thread: the sender cannot be stopped from its own
        // queue thread, on which this event comes.
        out = message;
        return true;
    }
    if (!m_spUserCommandManager) {
        LogRefusal("HandleEventGlobal", "command manager not initialized.");
        return false;
    }
    return m_spUserCommandManager->StartCommand(orlune::eFeatureDemo);
}

bool COrluneTeacherClassConnectorManager::HandleNetworkError(const MessagePtr& message, MessagePtr& out) {
    const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
    if (!error) {
        LogRefusal("HandleNetworkError", "message is null.");
        return false;
    }
    ORLUNE_LOG_LIMITED(orlune::eInfo,
                       std::string(kClass) + "HandleNetworkError from " + error->GetErrorSourceDescription() + " and " +
                           error->GetErrorCategoryDescription() + " error [" + error->m_strErrorDescription + "]");
    const orlune::NetworkErrorSource source = error->m_eErrorSource;
    const std::uint16_t user = error->m_nGeneratorUserId;
    if (source == orlune::eDemoEngine) {
        // A student's connection to the demo's screen sender ended: while
        // the student stays, that student no longer shows the demo (it
        // could not, or its connection failed), and the controller names it.
        // The sender's own connections carry the MCS id their receiver gave.
        if (user != 0 && user != m_nTeacherUserId && orlune::IsLinkBroken(error->m_eErrorCategory) &&
            m_spNodeController && IsStudentLinkOpen(user)) {
            out = message;
        }
        return true;
    }
    if (source != orlune::eThumbnailsEngine && source != orlune::eMCSConnection) {
        return true;
    }
    // Id 0 is no student: a thumbnail connection that never sent a picture.
    // A leave for it would make the MCS layer pick an arbitrary link.
    if (user == 0) {
        return true;
    }
    const orlune::NetworkErrorCategory category = error->m_eErrorCategory;
    if (category == orlune::eReceiveTimedOut) {
        if (source == orlune::eMCSConnection && m_spNodeController && IsStudentLinkOpen(user)) {
            return true;
        }
    } else if (!orlune::IsLinkBroken(category)) {
        return true;
    }
    if (source == orlune::eThumbnailsEngine && m_spNodeController && IsStudentLinkOpen(user)) {
        // A picture connection is the student's to open again, at the next
        // request; while its classroom link stands, the student stays. A
        // failed connection from elsewhere never spoke for it anyway.
        return true;
    }
    auto leave = std::dynamic_pointer_cast<COrluneEventStudentLeave>(
        COrluneMessageFactory::CreateMessage(orlune::eEventStudentLeave));
    if (!leave) {
        LogRefusal("HandleNetworkError", "can't create student leave event.");
        return false;
    }
    leave->m_userId = user;
    return HandleStudentLeave(leave, out);
}

bool COrluneTeacherClassConnectorManager::IsStudentLinkOpen(std::uint16_t user) const {
    std::shared_ptr<COrluneMCSDomain> domain;
    std::shared_ptr<COrluneMCSConnection> connection;
    return m_spNodeController && m_spNodeController->FindDomain(m_nDomainId, domain) && domain &&
           domain->GetConnection(orlune::_q_mcs_Connection{0, user}, connection) && connection && connection->IsOpen();
}

bool COrluneTeacherClassConnectorManager::HandleStudentLeave(const MessagePtr& message, MessagePtr& out) {
    const auto leave = std::dynamic_pointer_cast<COrluneEventStudentLeave>(message);
    if (!leave) {
        LogRefusal("HandleStudentLeave", "message is null.");
        return false;
    }
    const bool engines = StopEnginesForStudent(leave->m_userId);
    const bool commands = RemoveUserFromCommands(leave->m_userId);
    out = message;
    return engines && commands;
}
