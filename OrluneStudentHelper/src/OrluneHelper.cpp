#include "OrluneHelper.h"

#include <QCoreApplication>

#include <algorithm>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "logging/OrluneSystemLog.h"

std::shared_ptr<OrluneHelper> OrluneHelper::Create(const std::string& strServiceIdentifier, PeerCheck peerCheck,
                                                   XPCManager::Handler handler, Terminate terminate,
                                                   std::chrono::milliseconds minimumLifetime,
                                                   XPCManager::PreferredUid preferredUid) {
    if (strServiceIdentifier.empty()) {
        return nullptr;
    }
    std::shared_ptr<OrluneHelper> pHelper(new OrluneHelper(strServiceIdentifier, std::move(peerCheck),
                                                           std::move(handler), std::move(terminate), minimumLifetime));
    if (!pHelper->StartListening(std::move(preferredUid))) {
        return nullptr;
    }
    return pHelper;
}

OrluneHelper::OrluneHelper(std::string strServiceIdentifier, PeerCheck peerCheck, XPCManager::Handler handler,
                           Terminate terminate, std::chrono::milliseconds minimumLifetime)
    : m_strServiceIdentifier(std::move(strServiceIdentifier)),
      m_peerCheck(std::move(peerCheck)),
      m_handler(std::move(handler)),
      m_terminate(terminate ? std::move(terminate) : Terminate([] { QCoreApplication::exit(0); })),
      m_minimumLifetime(minimumLifetime),
      m_startTime(std::chrono::steady_clock::now()) {}

OrluneHelper::~OrluneHelper() {
    if (m_pKillTimer) {
        m_pKillTimer->Cancel();
    }
}

bool OrluneHelper::StartListening(XPCManager::PreferredUid preferredUid) {
    std::weak_ptr<OrluneHelper> weak = weak_from_this();
    return XPCManager::ListenForService(
        m_strServiceIdentifier,
        [weak](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
               const COrluneIPCPeer& peer) {
            if (auto self = weak.lock()) {
                self->Dispatch(request, reply, peer);
            }
        },
        [weak] {
            // Any local user ends connections at will: a few lines per period.
            if (auto self = weak.lock()) {
                if (const auto line = self->m_endLog.Pass("received error")) {
                    orlune::WriteSystemLog(*line);
                }
            }
        },
        std::move(preferredUid));
}

void OrluneHelper::Dispatch(const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                            const COrluneIPCPeer& peer) {
    if (m_peerCheck && !m_peerCheck(peer)) {
        if (const auto line =
                m_refusalLog.Pass("OrluneHelper - " + m_strServiceIdentifier + ": refused a message from pid " +
                                  std::to_string(peer.GetPid()) + " uid " + std::to_string(peer.GetUid()) + ".")) {
            orlune::LogWarning(*line);
        }
        reply->Refuse();
        return;
    }
    ScheduleHelperForKilling(false, std::chrono::milliseconds(0));
    if (request.Has("cleanAndKill")) {
        ScheduleHelperForKilling(true, std::chrono::milliseconds(0));
        return;
    }
    if (request.Has("kill")) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_startTime);
        ScheduleHelperForKilling(
            true, elapsed < m_minimumLifetime ? m_minimumLifetime - elapsed : std::chrono::milliseconds(0));
        return;
    }
    if (request.Has("getHelperVersion")) {
        COrluneIPCMessage answer;
        answer.Set(XPCManager::kResponseKey, GetHelperVersion());
        reply->Send(answer);
        return;
    }
    if (m_handler) {
        ORLUNE_GUARDED_VOID([&] { m_handler(request, reply, peer); });
    }
}

void OrluneHelper::ScheduleHelperForKilling(bool bKill, std::chrono::milliseconds delay) {
    m_bShouldKillItself = bKill;
    if (m_pKillTimer) {
        m_pKillTimer->Cancel();
        m_pKillTimer.reset();
    }
    if (!bKill) {
        return;
    }
    ArmKillTimer(std::chrono::steady_clock::now() + delay);
}

void OrluneHelper::ArmKillTimer(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    std::weak_ptr<OrluneHelper> weak = weak_from_this();
    m_pKillTimer = orlune::COrluneMainQueue::After(static_cast<int>(std::max<long>(left.count(), 0)), [weak, deadline] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The event loop's timers may fire a little early: never end before the deadline.
        if (std::chrono::steady_clock::now() < deadline) {
            self->ArmKillTimer(deadline);
            return;
        }
        self->KillItself();
    });
}

void OrluneHelper::KillItself() {
    if (!m_bShouldKillItself) {
        return;
    }
    orlune::WriteSystemLog("killing helper...");
    CancelConnection();
    m_terminate();
}

void OrluneHelper::CancelConnection() {
    XPCManager::CancelService(m_strServiceIdentifier);
}
