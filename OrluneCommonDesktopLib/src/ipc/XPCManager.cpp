#include "ipc/XPCManager.h"

#include <future>

#include "OrluneGuard.h"
#include "ipc/OrluneIPCSender.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"
#include "logging/OrluneSystemLog.h"

XPCManager& XPCManager::SharedManager() {
    static XPCManager manager;
    return manager;
}

XPCManager::XPCManager() = default;

XPCManager::~XPCManager() {
    std::map<std::string, std::shared_ptr<COrluneJobQueue>> queues;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        queues.swap(m_messageQueues);
    }
    for (auto& [strService, pQueue] : queues) {
        pQueue->Stop(true);
    }
}

std::shared_ptr<COrluneJobQueue> XPCManager::GetQueue(const std::string& strService) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto& pQueue = m_messageQueues[strService];
    if (!pQueue) {
        pQueue = std::make_shared<COrluneJobQueue>();
        pQueue->Start();
    }
    return pQueue;
}

bool XPCManager::ListenForService(const std::string& strService, Handler handler, ErrorHandler errorHandler,
                                  PreferredUid preferredUid, ReservedPid reservedPid) {
    return ORLUNE_GUARDED(false, [&] {
        XPCManager& self = SharedManager();
        auto open = [&] {
            std::lock_guard<std::mutex> lock(self.m_lock);
            if (self.m_listenerServices.count(strService) != 0) {
                return true;
            }
            auto pListener = COrluneIPCListener::Open(strService, std::move(handler), std::move(errorHandler),
                                                      std::move(preferredUid), std::move(reservedPid));
            if (!pListener) {
                return false;
            }
            self.m_listenerServices.emplace(strService, std::move(pListener));
            return true;
        };
        if (orlune::COrluneMainQueue::IsMainThread()) {
            return open();
        }
        bool bResult = false;
        if (!orlune::COrluneMainQueue::PostSync([&] { bResult = open(); })) {
            return false;
        }
        return bResult;
    });
}

bool XPCManager::SendMessage(const std::string& strValue, const std::string& strKey, const std::string& strService,
                             bool bSynchronized, ReplyHandler replyHandler, std::chrono::milliseconds timeout) {
    return SendMessage(std::vector<std::string>{strValue}, std::vector<std::string>{strKey}, strService, bSynchronized,
                       std::move(replyHandler), timeout);
}

bool XPCManager::SendMessage(const std::vector<std::string>& values, const std::vector<std::string>& keys,
                             const std::string& strService, bool bSynchronized, ReplyHandler replyHandler,
                             std::chrono::milliseconds timeout) {
    return ORLUNE_GUARDED(false, [&] {
        if (values.size() != keys.size()) {
            orlune::WriteSystemLog("\n!!!!!!!!!!!!!! key value pairs aren't properly defined !!!!!!!!!!!!!!\n");
            return false;
        }
        if (!COrluneIPCSettings::IsValidServiceName(strService)) {
            orlune::LogError("XPCManager::SendMessage - not a valid service name.");
            return false;
        }
        const COrluneIPCMessage request(keys, values);
        XPCManager& self = SharedManager();
        if (bSynchronized) {
            COrluneIPCMessage reply;
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            if (!self.Exchange(strService, request, true, deadline, reply)) {
                return false;
            }
            if (replyHandler) {
                ORLUNE_GUARDED_VOID([&] { replyHandler(reply); });
            }
            return true;
        }
        auto pJob = std::make_shared<std::function<void()>>([strService, request, replyHandler] {
            XPCManager& manager = SharedManager();
            COrluneIPCMessage reply;
            const auto deadline = std::chrono::steady_clock::now() + COrluneIPCSettings::GetAsyncReplyTimeout();
            // Without a callback nobody waits for the answer; a late one is skipped by serial.
            if (manager.Exchange(strService, request, static_cast<bool>(replyHandler), deadline, reply) &&
                replyHandler) {
                orlune::COrluneMainQueue::Post([replyHandler, reply] { replyHandler(reply); });
            }
        });
        return self.GetQueue(strService)->AddMessage(pJob);
    });
}

std::shared_ptr<COrluneIPCSender> XPCManager::GetSender(const std::string& strService,
                                                        std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_senderServices.find(strService);
        if (it != m_senderServices.end()) {
            if (it->second->IsUsable()) {
                return it->second;
            }
            m_senderServices.erase(it);
        }
    }
    // Connecting happens outside the lock: other names are not held up by it.
    auto pSender = COrluneIPCSender::Connect(strService, deadline);
    if (!pSender) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    const auto [it, bAdded] = m_senderServices.emplace(strService, pSender);
    return it->second;
}

bool XPCManager::Exchange(const std::string& strService, const COrluneIPCMessage& request, bool bWantReply,
                          std::chrono::steady_clock::time_point deadline, COrluneIPCMessage& reply) {
    auto pSender = GetSender(strService, deadline);
    if (!pSender) {
        return false;
    }
    const auto result = pSender->Exchange(request, bWantReply, deadline, reply);
    if (result == COrluneIPCSender::EResult::Failed) {
        ForgetSender(strService, pSender);
        return false;
    }
    return result == COrluneIPCSender::EResult::Replied || !bWantReply;
}

void XPCManager::ForgetSender(const std::string& strService, const std::shared_ptr<COrluneIPCSender>& pSender) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_senderServices.find(strService);
    if (it != m_senderServices.end() && it->second == pSender) {
        m_senderServices.erase(it);
    }
}

void XPCManager::CancelService(const std::string& strService) {
    ORLUNE_GUARDED_VOID([&] {
        XPCManager& self = SharedManager();
        std::shared_ptr<COrluneIPCListener> pListener;
        {
            std::lock_guard<std::mutex> lock(self.m_lock);
            self.m_senderServices.erase(strService);
            const auto it = self.m_listenerServices.find(strService);
            if (it != self.m_listenerServices.end()) {
                pListener = std::move(it->second);
                self.m_listenerServices.erase(it);
            }
        }
        if (!pListener) {
            return;
        }
        if (orlune::COrluneMainQueue::IsMainThread()) {
            pListener->Close();
        } else {
            orlune::COrluneMainQueue::Post([pListener] { pListener->Close(); });
        }
    });
}

bool XPCManager::IsListening(const std::string& strService) {
    XPCManager& self = SharedManager();
    std::lock_guard<std::mutex> lock(self.m_lock);
    return self.m_listenerServices.count(strService) != 0;
}

std::size_t XPCManager::GetPeerCount(const std::string& strService) {
    XPCManager& self = SharedManager();
    std::lock_guard<std::mutex> lock(self.m_lock);
    const auto it = self.m_listenerServices.find(strService);
    return it != self.m_listenerServices.end() ? it->second->GetPeerCount() : 0;
}

bool XPCManager::HasSender(const std::string& strService) {
    XPCManager& self = SharedManager();
    std::lock_guard<std::mutex> lock(self.m_lock);
    return self.m_senderServices.count(strService) != 0;
}

bool XPCManager::WaitForQueuedSends(const std::string& strService, std::chrono::milliseconds timeout) {
    return ORLUNE_GUARDED(false, [&] {
        auto pDone = std::make_shared<std::promise<void>>();
        std::future<void> done = pDone->get_future();
        if (!SharedManager().GetQueue(strService)->AddMessage(std::make_shared<std::function<void()>>([pDone] {
                pDone->set_value();
            }))) {
            return false;
        }
        return done.wait_for(timeout) == std::future_status::ready;
    });
}
