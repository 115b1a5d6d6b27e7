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
                                                   XPCManager::PreferredUid preferredUid, CIdleEnd idleEnd) {
    if (strServiceIdentifier.empty()) {
        return nullptr;
    }
    std::shared_ptr<OrluneHelper> pHelper(new OrluneHelper(strServiceIdentifier, std::move(peerCheck),
                                                           std::move(handler), std::move(terminate), minimumLifetime,
                                                           std::move(idleEnd)));
    if (!pHelper->StartListening(std::move(preferredUid))) {
        return nullptr;
    }
    if (pHelper->m_idleEnd.idleTime.count() > 0) {
        pHelper->ArmIdleTimer(pHelper->m_idleEnd.idleTime);
    }
    return pHelper;
}

OrluneHelper::OrluneHelper(std::string strServiceIdentifier, PeerCheck peerCheck, XPCManager::Handler handler,
                           Terminate terminate, std::chrono::milliseconds minimumLifetime, CIdleEnd idleEnd)
    : m_strServiceIdentifier(std::move(strServiceIdentifier)),
      m_peerCheck(std::move(peerCheck)),
      m_handler(std::move(handler)),
      m_terminate(terminate ? std::move(terminate) : Terminate([] { QCoreApplication::exit(0); })),
      m_minimumLifetime(minimumLifetime),
      m_startTime(std::chrono::steady_clock::now()),
      m_idleEnd(std::move(idleEnd)),
      m_lastActive(m_startTime) {}

OrluneHelper::~OrluneHelper() {
    if (m_pKillTimer) {
        m_pKillTimer->Cancel();
    }
    if (m_pIdleTimer) {
        m_pIdleTimer->Cancel();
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
        [weak](const COrluneIPCPeer& peer) {
            // Any local user ends connections at will: a few lines per period.
            // A served peer's connection ended: the idle time counts from now.
            if (auto self = weak.lock()) {
                if (const auto line = self->m_endLog.Pass("received error")) {
                    orlune::WriteSystemLog(*line);
                }
                if (self->m_servedPeers.erase(&peer) != 0) {
                    self->m_lastActive = std::chrono::steady_clock::now();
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
    // Only the peer served keeps the helper: anyone else may connect at will.
    m_lastActive = std::chrono::steady_clock::now();
    m_servedPeers.insert(&peer);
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

void OrluneHelper::ArmIdleTimer(std::chrono::milliseconds delay) {
    std::weak_ptr<OrluneHelper> weak = weak_from_this();
    m_pIdleTimer = orlune::COrluneMainQueue::After(static_cast<int>(std::max<long>(delay.count(), 1)), [weak] {
        if (auto self = weak.lock()) {
            self->OnIdleTimer();
        }
    });
}

void OrluneHelper::OnIdleTimer() {
    const auto now = std::chrono::steady_clock::now();
    if (!m_servedPeers.empty() || (m_idleEnd.busy && m_idleEnd.busy())) {
        m_lastActive = now;
        ArmIdleTimer(std::min(m_idleEnd.idleTime, orlune::limits::kHelperIdleCheckInterval));
        return;
    }
    const auto idleUntil = m_lastActive + m_idleEnd.idleTime;
    if (now < idleUntil) {
        ArmIdleTimer(std::chrono::duration_cast<std::chrono::milliseconds>(idleUntil - now) +
                     std::chrono::milliseconds(1));
        return;
    }
    orlune::WriteSystemLog("helper idle for " + std::to_string(m_idleEnd.idleTime.count()) + " ms; ending");
    m_bShouldKillItself = true;
    KillItself();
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
    m_servedPeers.clear();
}
