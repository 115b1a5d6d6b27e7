#include "OrluneBaseListener.h"

#include "OrluneAcceptorEvents.h"
#include "OrluneBaseSocket.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"

bool COrluneBaseListener::Start(const std::shared_ptr<IOrluneAcceptorEvents>& sink, std::uint16_t port,
                                std::uint32_t timeout) {
    if (port == 0) {
        orlune::LogError("COrluneBaseListener::Start - invalid listener port.");
        return false;
    }
    m_spSink = sink;
    m_nPort = port;
    m_nTimeout = timeout;
    return true;
}

bool COrluneBaseListener::Stop() {
    return ORLUNE_GUARDED(false, [&] {
        for (const auto& socket : m_lstSockets) {
            if (socket && socket->IsOpen()) {
                socket->Close();
            }
        }
        m_lstSockets.clear();
        m_spSink.reset();
        m_nPort = 0;
        m_nTimeout = 0;
        return true;
    });
}

void COrluneBaseListener::Accept(const std::shared_ptr<COrluneBaseSocket>& socket) {
    // Without pruning, a long-running listener would keep every connection
    // it ever accepted.
    m_lstSockets.remove_if([](const auto& entry) { return !entry || entry->IsCloseState(); });
    if (m_spSink) {
        m_spSink->OnAccept(socket);
    }
    m_lstSockets.push_back(socket);
}
