#include "queue/OrluneNotificationCenter.h"

#include <algorithm>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"

namespace orlune {

COrluneObserverToken::COrluneObserverToken(std::weak_ptr<COrluneNotificationCenter> wpCenter, std::uint64_t nId)
    : m_wpCenter(std::move(wpCenter)), m_nId(nId) {}

COrluneObserverToken::~COrluneObserverToken() {
    if (auto spCenter = m_wpCenter.lock()) {
        spCenter->removeObserver(m_nId);
    }
}

std::shared_ptr<COrluneNotificationCenter> COrluneNotificationCenter::Create() {
    return std::shared_ptr<COrluneNotificationCenter>(new COrluneNotificationCenter());
}

std::shared_ptr<COrluneNotificationCenter> COrluneNotificationCenter::defaultCenter() {
    static const std::shared_ptr<COrluneNotificationCenter> spCenter = Create();
    return spCenter;
}

std::unique_ptr<COrluneObserverToken> COrluneNotificationCenter::addObserver(const QString& strName,
                                                                             const void* pSender, Observer observer) {
    auto spEntry = std::make_shared<CEntry>();
    spEntry->strName = strName;
    spEntry->pSender = pSender;
    spEntry->observer = std::move(observer);
    std::lock_guard<std::mutex> lock(m_mutex);
    spEntry->nId = m_nNextId++;
    m_vecEntries.push_back(spEntry);
    return std::make_unique<COrluneObserverToken>(weak_from_this(), spEntry->nId);
}

void COrluneNotificationCenter::removeObserver(std::uint64_t nId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_vecEntries.begin(), m_vecEntries.end(),
                                 [nId](const std::shared_ptr<CEntry>& spEntry) { return spEntry->nId == nId; });
    if (it != m_vecEntries.end()) {
        (*it)->bActive = false;
        m_vecEntries.erase(it);
    }
}

bool COrluneNotificationCenter::post(const QString& strName, const void* pSender, const QVariantMap& mapInfo) {
    if (!COrluneMainQueue::IsMainThread()) {
        LogError("COrluneNotificationCenter::post - not on the main thread: " + strName.toStdString());
        return false;
    }
    std::vector<std::shared_ptr<CEntry>> vecTargets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& spEntry : m_vecEntries) {
            if (spEntry->strName == strName && (spEntry->pSender == nullptr || spEntry->pSender == pSender)) {
                vecTargets.push_back(spEntry);
            }
        }
    }
    const COrluneNotification notification{strName, pSender, mapInfo};
    for (const auto& spEntry : vecTargets) {
        bool bActive = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bActive = spEntry->bActive;
        }
        if (bActive) {
            ORLUNE_GUARDED_VOID([&] { spEntry->observer(notification); });
        }
    }
    return true;
}

bool COrluneNotificationCenter::postOnMainQueue(const QString& strName, const void* pSender, QVariantMap mapInfo) {
    auto spSelf = shared_from_this();
    return COrluneMainQueue::Post(
        [spSelf, strName, pSender, mapInfo = std::move(mapInfo)] { spSelf->post(strName, pSender, mapInfo); });
}

}  // namespace orlune
