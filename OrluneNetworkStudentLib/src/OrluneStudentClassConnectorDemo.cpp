// The connector's demo engines: the receiver that shows the teacher's demo
// or another student's showcase (one slot for both), and the sender that
// streams this student's screen while it presents a showcase. Everything
// here runs on the connector's queue thread (the stops also from the
// destructor, after that thread).

#include <cstdint>

#include "OrluneDemoReceiverEngine.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneEngineEventFilter.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneStudentClassConnectorManager.h"

bool COrluneStudentClassConnectorManager::StartDemoEngine(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_spDemoReceiverEngine) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneStudentClassConnectorManager::StartDemoEngine - demo engine already running.");
            return false;
        }
        auto start = std::dynamic_pointer_cast<COrluneMessageDemoStart>(message);
        if (!start) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::StartDemoEngine - received invalid start demo message.");
            return false;
        }
        m_spDemoReceiverEngine = std::make_shared<COrluneDemoReceiverEngine>(m_nMCSId, start->m_nSenderIPAddress,
                                                                             start->m_nSenderPort, start->m_nDemoId);
        m_spDemoReceiverFilter = MakeEngineFilter(
            "demo receiver",
            {orlune::eDemoMoveCursor, orlune::eEventUpdateFrame, orlune::eEventNetworkError, orlune::eEventGlobal},
            {COrluneDemoReceiverEngine::kCannotShowEvent});
        m_spDemoReceiverEngine->Advise(m_spDemoReceiverFilter);
        m_spDemoReceiverEngine->SetSocketTimeout(m_nTimeout);
        if (!m_spDemoReceiverEngine->Start()) {
            orlune::LogError("COrluneStudentClassConnectorManager::StartDemoEngine - cannot start receiver engine.");
            m_spDemoReceiverEngine.reset();
            m_spDemoReceiverFilter.reset();
            return false;
        }
        m_spDemoReceiverEngine->SetDisplayOption(static_cast<IDemoData::eDisplayOption>(start->m_nDisplayOption));
        return true;
    });
}

void COrluneStudentClassConnectorManager::StopDemoEngine() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_spDemoReceiverEngine) {
            return;
        }
        if (!m_spDemoReceiverEngine->Stop()) {
            orlune::LogError("COrluneStudentClassConnectorManager::StopDemoEngine - cannot disconnect from target.");
        }
        m_spDemoReceiverEngine.reset();
        m_spDemoReceiverFilter.reset();
    });
}

bool COrluneStudentClassConnectorManager::SetPreferencesDemoEngine(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spDemoReceiverEngine) {
            ORLUNE_LOG_LIMITED(
                orlune::eWarning,
                "COrluneStudentClassConnectorManager::SetPreferencesDemoEngine - no demo engine started.");
            return false;
        }
        auto preferences = std::dynamic_pointer_cast<COrluneMessageDemoSetPreferences>(message);
        if (!preferences) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::SetPreferencesDemoEngine - received invalid set "
                "preferences message.");
            return false;
        }
        return m_spDemoReceiverEngine->SetDisplayOption(
            static_cast<IDemoData::eDisplayOption>(preferences->m_nDisplayOption));
    });
}

bool COrluneStudentClassConnectorManager::StartShowcaseEngine(const MessagePtr& message) {
    return ORLUNE_GUARDED(false, [&] {
        auto start = std::dynamic_pointer_cast<COrluneMessageShowcaseStart>(message);
        if (!start) {
            orlune::LogWarning("COrluneStudentClassConnectorManager::StartShowcaseEngine - message is null.");
            return true;
        }
        if (start->m_nSourceMCSId == m_nMCSId) {
            // Presenting: a sender still in the slot would keep its
            // listener and thread with nobody to stop them.
            StopShowcaseSender();
            m_spDemoSenderEngine =
                std::make_shared<COrluneDemoSenderEngine>(m_nMCSId, start->m_nPort, start->m_nDemoId, start);
            m_spPresentedShowcase = start;
            m_spDemoSenderFilter = MakeEngineFilter("demo sender", {orlune::eEventGlobal, orlune::eEventNetworkError});
            m_spDemoSenderEngine->Advise(m_spDemoSenderFilter);
            m_spDemoSenderEngine->SetSocketTimeout(m_nTimeout);
            // Handed to the controller and confirmed once the sender
            // listens (its start report).
            return m_spDemoSenderEngine->Start();
        }
        // Viewing: whatever the slot shows now is stopped first, so that two
        // streams never feed the one display.
        StopShowcaseReceiver();
        m_spDemoReceiverEngine = std::make_shared<COrluneDemoReceiverEngine>(m_nMCSId, start->m_nIpAddress,
                                                                             start->m_nPort, start->m_nDemoId);
        m_spDemoReceiverFilter = MakeEngineFilter(
            "showcase receiver",
            {orlune::eDemoMoveCursor, orlune::eEventUpdateFrame, orlune::eEventNetworkError, orlune::eEventGlobal},
            {COrluneDemoReceiverEngine::kCannotShowEvent});
        m_spDemoReceiverEngine->Advise(m_spDemoReceiverFilter);
        m_spDemoReceiverEngine->SetSocketTimeout(m_nTimeout);
        if (!m_spDemoReceiverEngine->Start()) {
            orlune::LogError(
                "COrluneStudentClassConnectorManager::StartShowcaseEngine - cannot start receiver engine.");
            m_spDemoReceiverEngine.reset();
            m_spDemoReceiverFilter.reset();
            return false;
        }
        auto demoStart = COrluneMessageFactory::CreateMessageAs<COrluneMessageDemoStart>(orlune::eDemoStart);
        if (!demoStart) {
            return false;
        }
        demoStart->m_nDisplayOption = static_cast<std::uint16_t>(start->m_eDisplayOption);
        // Made here, not sent by the teacher: nothing to confirm.
        return DispatchMessage(demoStart, false);
    });
}

bool COrluneStudentClassConnectorManager::StopShowcaseEngine() {
    const bool sender = StopShowcaseSender();
    const bool receiver = StopShowcaseReceiver();
    return sender && receiver;
}

bool COrluneStudentClassConnectorManager::HandleShowcaseStop(const MessagePtr& message) {
    const bool presenting = m_spDemoSenderEngine != nullptr;
    const bool stopped = StopShowcaseEngine();
    // A viewer hears the end as a demo stop; the presenter's application is
    // told that its screen is no longer shown.
    if (!presenting) {
        return stopped;
    }
    return DispatchMessage(message) && stopped;
}

bool COrluneStudentClassConnectorManager::HandleShowcaseSenderListening(const MessagePtr& start) {
    return ORLUNE_GUARDED(false, [&] {
        // The report is queued behind whatever reached the connector first,
        // a stop of this showcase included.
        if (!start || start != m_spPresentedShowcase) {
            orlune::LogInfo(
                "COrluneStudentClassConnectorManager::HandleShowcaseSenderListening - report of a showcase sender "
                "no longer running dropped.");
            return true;
        }
        // The application hears of the showcase first; the teacher's
        // confirmation follows only when the controller took it.
        return DispatchMessage(start);
    });
}

bool COrluneStudentClassConnectorManager::HandleReceiverCannotShow() {
    return ORLUNE_GUARDED(false, [&] {
        // The report is queued: a receiver stopped since, or one that took
        // its slot, has nothing to do with it.
        if (!m_spDemoReceiverEngine || !m_spDemoReceiverEngine->CannotShow()) {
            return true;
        }
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           "COrluneStudentClassConnectorManager::HandleReceiverCannotShow - the screen sent cannot be "
                           "shown on this computer; the demo ends here.");
        // Its connection closes with it, which tells the sender that this
        // student no longer shows the screen.
        return StopShowcaseReceiver();
    });
}

bool COrluneStudentClassConnectorManager::StopShowcaseSender() {
    return ORLUNE_GUARDED(false, [&] {
        m_spPresentedShowcase.reset();
        if (!m_spDemoSenderEngine) {
            return true;
        }
        bool result = true;
        if (!m_spDemoSenderEngine->Stop()) {
            orlune::LogError("COrluneStudentClassConnectorManager::StopShowcaseEngine Sender - cannot stop.");
            result = false;
        }
        m_spDemoSenderEngine.reset();
        m_spDemoSenderFilter.reset();
        return result;
    });
}

bool COrluneStudentClassConnectorManager::StopShowcaseReceiver() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spDemoReceiverEngine) {
            return true;
        }
        bool result = true;
        if (!m_spDemoReceiverEngine->Stop()) {
            orlune::LogError("COrluneStudentClassConnectorManager::StopShowcaseEngine Receiver - cannot stop.");
            result = false;
        }
        m_spDemoReceiverEngine.reset();
        m_spDemoReceiverFilter.reset();
        auto stop = COrluneMessageFactory::CreateMessage(orlune::eDemoStop);
        // Made here, not sent by the teacher: nothing to confirm.
        return stop && DispatchMessage(stop, false) && result;
    });
}
