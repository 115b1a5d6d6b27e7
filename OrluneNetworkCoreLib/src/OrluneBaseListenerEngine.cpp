#include "OrluneBaseListenerEngine.h"

#include "OrluneBaseListener.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneSocketFactory.h"

COrluneBaseListenerEngine::~COrluneBaseListenerEngine() = default;

bool COrluneBaseListenerEngine::StartListening(const std::shared_ptr<IOrluneAcceptorEvents>& sink, std::uint16_t port,
                                               std::uint32_t timeout) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_spListener) {
            orlune::LogWarning("COrluneBaseListenerEngine::StartListening - close listener before starting a new one.");
            return false;
        }
        auto listener = COrluneSocketFactory::CreateListener(orlune::eAsioSocket, orlune::eTCPConnection);
        if (!listener) {
            return false;
        }
        m_spListener = listener;
        return listener->Start(sink, port, timeout);
    });
}

bool COrluneBaseListenerEngine::StopListening() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_spListener) {
            orlune::LogInfo("COrluneBaseListenerEngine::StopListening - listener is not started.");
            return true;
        }
        // Released before the stop: the listener may hold the last reference
        // to this engine (its sink), and the stop lets it go, so no member may
        // be touched once it ran.
        const auto listener = std::move(m_spListener);
        m_spListener.reset();
        return listener->Stop();
    });
}

bool COrluneBaseListenerEngine::IsListeningActive() const {
    return static_cast<bool>(m_spListener);
}
