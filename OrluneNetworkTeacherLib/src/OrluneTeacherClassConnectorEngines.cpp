// The connector's picture engines besides the thumbnail receiver: the demo
// sender, made for a demo and stopped with its last student, and the
// showcase receiver, made once the presenter streams and stopped with the
// showcase.

#include <algorithm>
#include <string>

#include "DisplayCommon.h"
#include "OrluneConnectorEngineSink.h"
#include "OrluneConnectorLocked.h"
#include "OrluneConnectorLog.h"
#include "OrluneDemoReceiverEngine.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneLogger.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "OrluneUserCommandManager.h"

using orlune::connector::kClass;
using orlune::connector::LogRefusal;

bool COrluneTeacherClassConnectorManager::HandleStartDemoCommand(const Users& users, const MessagePtr& message) {
    if (!m_spUserCommandManager) {
        LogRefusal("HandleStartDemoCommand", "command manager not initialized.");
        return false;
    }
    std::vector<std::uint16_t> ids;
    GetUsersId(users, ids);
    if (!m_spDemoSenderEngine) {
        if (!StartDemoEngine(message)) {
            LogRefusal("HandleStartDemoCommand", "failed to start demo engine.");
            return false;
        }
        // Only recorded: the students are admitted once the sender listens.
        return m_spUserCommandManager->InitCommand(orlune::eFeatureDemo, ids, message, true);
    }
    if (std::dynamic_pointer_cast<COrluneMessageDemoSetPreferences>(message)) {
        return HandleDemoPreferences(ids, message);
    }
    if (const auto start = std::dynamic_pointer_cast<COrluneMessageDemoStart>(message)) {
        start->m_nSenderId = m_nTeacherUserId;
        start->m_nSenderPort = m_nDemoPort;
    }
    if (!m_spUserCommandManager->InitCommand(orlune::eFeatureDemo, ids, message, true)) {
        return false;
    }
    return m_spUserCommandManager->StartCommand(orlune::eFeatureDemo);
}

bool COrluneTeacherClassConnectorManager::StartDemoEngine(const MessagePtr& message) {
    const auto start = std::dynamic_pointer_cast<COrluneMessageDemoStart>(message);
    if (!start) {
        LogRefusal("StartDemoEngine", "message is null.");
        return false;
    }
    const std::vector<Platform::DisplayId> displays = Platform::Display(0).GetAvailableSourceIDs();
    if (start->m_nDisplayIndex >= displays.size()) {
        orlune::LogError(std::string(kClass) + "StartDemoEngine - display index " +
                         std::to_string(start->m_nDisplayIndex) + " is not one of the " +
                         std::to_string(displays.size()) + " active displays.");
        return false;
    }
    // A screen the tiles cannot cover would give a demo that sends nothing
    // while the teacher believes it runs: it is refused here instead.
    const std::vector<Platform::Rect16> frames = Platform::Display::GetAvailableSourcesFrames();
    if (start->m_nDisplayIndex < frames.size()) {
        const Platform::Rect16& frame = frames[start->m_nDisplayIndex];
        const auto width = static_cast<std::uint32_t>(std::max<std::int32_t>(frame.width, 0));
        const auto height = static_cast<std::uint32_t>(std::max<std::int32_t>(frame.height, 0));
        if (!COrluneDemoSenderEngine::CanSendScreen(width, height)) {
            orlune::LogError(std::string(kClass) + "StartDemoEngine - the screen of " + std::to_string(width) + " x " +
                             std::to_string(height) + " is too large to send as a demo; the demo is refused.");
            return false;
        }
    }
    start->m_nSenderId = m_nTeacherUserId;
    start->m_nSenderPort = m_nDemoPort;
    auto engine = std::make_shared<COrluneDemoSenderEngine>(m_nTeacherUserId, m_nDemoPort, start->m_nDemoId, nullptr);
    auto sink = MakeEngineSink();
    engine->Advise(sink);
    engine->SetSocketTimeout(m_nSocketTimeout);
    engine->m_nCursorDisplayIndex = start->m_nDisplayIndex;
    m_spDemoSenderEngine = engine;
    m_spDemoSenderSink = sink;
    if (!engine->Start()) {
        // Kept, it would refuse every later demo.
        StopDemoEngine();
        return false;
    }
    engine->SetGrabbingSources({displays[start->m_nDisplayIndex]});
    return true;
}

bool COrluneTeacherClassConnectorManager::StopDemoEngine() {
    auto engine = std::move(m_spDemoSenderEngine);
    m_spDemoSenderEngine.reset();
    if (!engine) {
        return true;
    }
    RetireEngine(
        [engine] {
            if (!engine->Stop()) {
                LogRefusal("StopDemoEngine", "cannot stop.");
                return false;
            }
            return true;
        },
        std::move(m_spDemoSenderSink));
    m_spDemoSenderSink.reset();
    return true;
}

bool COrluneTeacherClassConnectorManager::StartReceivingShowcase(const MessagePtr& message) {
    if (m_spShowcaseReceiverEngine) {
        orlune::LogWarning(std::string(kClass) + "StartReceivingShowcase - showcase engine already running.");
        return false;
    }
    const auto showcase = std::dynamic_pointer_cast<COrluneMessageShowcaseStart>(message);
    if (!showcase) {
        LogRefusal("StartReceivingShowcase", "received invalid start showcase message.");
        return false;
    }
    auto engine = std::make_shared<COrluneDemoReceiverEngine>(m_nTeacherUserId, showcase->m_nIpAddress,
                                                              showcase->m_nPort, showcase->m_nDemoId);
    auto sink = MakeEngineSink();
    engine->Advise(sink);
    engine->SetSocketTimeout(m_nSocketTimeout);
    m_spShowcaseReceiverEngine = engine;
    m_spShowcaseSink = sink;
    if (!engine->Start()) {
        LogRefusal("StartReceivingShowcase", "cannot start receiver engine.");
        // Kept, it would refuse the showcase's every later start; nothing
        // was shown, so no demo stop goes up either.
        m_spShowcaseReceiverEngine.reset();
        RetireEngine([engine] { return engine->Stop(); }, std::move(m_spShowcaseSink));
        m_spShowcaseSink.reset();
        return false;
    }
    engine->SetDisplayOption(showcase->m_eDisplayOption);
    auto demoStart =
        std::dynamic_pointer_cast<COrluneMessageDemoStart>(COrluneMessageFactory::CreateMessage(orlune::eDemoStart));
    if (!demoStart) {
        LogRefusal("StartReceivingShowcase", "can't create demo start message.");
        return false;
    }
    demoStart->m_nDisplayOption = static_cast<std::uint16_t>(showcase->m_eDisplayOption);
    return HandleMessage(demoStart);
}

bool COrluneTeacherClassConnectorManager::StopReceivingShowcase() {
    auto engine = std::move(m_spShowcaseReceiverEngine);
    m_spShowcaseReceiverEngine.reset();
    if (!engine) {
        return true;
    }
    RetireEngine(
        [engine] {
            if (!engine->Stop()) {
                LogRefusal("StopReceivingShowcase", "cannot stop.");
                return false;
            }
            return true;
        },
        std::move(m_spShowcaseSink));
    m_spShowcaseSink.reset();
    return HandleMessage(COrluneMessageFactory::CreateMessage(orlune::eDemoStop));
}
