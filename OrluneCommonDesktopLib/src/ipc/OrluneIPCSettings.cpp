#include "ipc/OrluneIPCSettings.h"

#include <mutex>

namespace {

struct CValues {
    std::string strRunDirectory = COrluneIPCSettings::kDefaultRunDirectory;
    uid_t nServerUid = 0;
    std::chrono::milliseconds peerIdleTimeout = COrluneIPCSettings::kDefaultPeerIdleTimeout;
    std::size_t nMaxPeers = COrluneIPCSettings::kDefaultMaxPeers;
    std::size_t nMaxPeersPerUid = COrluneIPCSettings::kDefaultMaxPeersPerUid;
    std::size_t nMaxConnectsPerUid = COrluneIPCSettings::kDefaultMaxConnectsPerUid;
    std::size_t nMaxConnectsOfPreferredUid = COrluneIPCSettings::kDefaultMaxConnectsOfPreferredUid;
    std::chrono::milliseconds connectsPeriod = COrluneIPCSettings::kDefaultConnectsPeriod;
    std::chrono::milliseconds frameTimeout = COrluneIPCSettings::kDefaultFrameTimeout;
    std::chrono::milliseconds asyncReplyTimeout = COrluneIPCSettings::kDefaultAsyncReplyTimeout;
};

std::mutex g_valuesLock;
CValues g_values;

}  // namespace

std::string COrluneIPCSettings::GetRunDirectory() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.strRunDirectory;
}

void COrluneIPCSettings::SetRunDirectory(const std::string& strFolder) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.strRunDirectory = strFolder;
}

uid_t COrluneIPCSettings::GetServerUid() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.nServerUid;
}

void COrluneIPCSettings::SetServerUid(uid_t nUid) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.nServerUid = nUid;
}

std::chrono::milliseconds COrluneIPCSettings::GetPeerIdleTimeout() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.peerIdleTimeout;
}

void COrluneIPCSettings::SetPeerIdleTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.peerIdleTimeout = timeout;
}

std::size_t COrluneIPCSettings::GetMaxPeers() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.nMaxPeers;
}

void COrluneIPCSettings::SetMaxPeers(std::size_t nMax) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.nMaxPeers = nMax;
}

std::size_t COrluneIPCSettings::GetMaxPeersPerUid() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.nMaxPeersPerUid;
}

void COrluneIPCSettings::SetMaxPeersPerUid(std::size_t nMax) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.nMaxPeersPerUid = nMax;
}

std::size_t COrluneIPCSettings::GetMaxConnectsPerUid() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.nMaxConnectsPerUid;
}

std::chrono::milliseconds COrluneIPCSettings::GetConnectsPeriod() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.connectsPeriod;
}

void COrluneIPCSettings::SetConnectsPerUid(std::size_t nMax, std::chrono::milliseconds period) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.nMaxConnectsPerUid = nMax;
    g_values.connectsPeriod = period;
}

std::size_t COrluneIPCSettings::GetMaxConnectsOfPreferredUid() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.nMaxConnectsOfPreferredUid;
}

void COrluneIPCSettings::SetConnectsOfPreferredUid(std::size_t nMax) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.nMaxConnectsOfPreferredUid = nMax;
}

std::chrono::milliseconds COrluneIPCSettings::GetFrameTimeout() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.frameTimeout;
}

void COrluneIPCSettings::SetFrameTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.frameTimeout = timeout;
}

std::chrono::milliseconds COrluneIPCSettings::GetAsyncReplyTimeout() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    return g_values.asyncReplyTimeout;
}

void COrluneIPCSettings::SetAsyncReplyTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values.asyncReplyTimeout = timeout;
}

void COrluneIPCSettings::Reset() {
    std::lock_guard<std::mutex> lock(g_valuesLock);
    g_values = CValues();
}

bool COrluneIPCSettings::IsValidServiceName(const std::string& strName) {
    if (strName.empty() || strName.size() > 100 || strName.front() == '.') {
        return false;
    }
    for (const char c : strName) {
        const bool bAllowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                              c == '-' || c == '_';
        if (!bAllowed) {
            return false;
        }
    }
    return true;
}
