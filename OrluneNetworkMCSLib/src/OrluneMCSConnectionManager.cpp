#include "OrluneMCSConnectionManager.h"

#include <algorithm>
#include <set>
#include <vector>
#include <string>

#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnection.h"

namespace {

bool IsEmptyAddress(const orlune::_q_mcs_Connection& address) {
    return address.m_nNodeId == 0 && address.m_nUserId == orlune::kMCSNoUserId;
}

// Both links are open and their peers have the same IPv4 address.
bool ComesFromSamePeer(const COrluneMCSConnection& registered, const COrluneMCSConnection& fresh) {
    const std::uint32_t address = registered.GetIPAddress(true);
    return address != 0 && address == fresh.GetIPAddress(true);
}

}  // namespace

COrluneMCSConnectionManager::COrluneMCSConnectionManager() = default;

COrluneMCSConnectionManager::~COrluneMCSConnectionManager() {
    Close();
}

bool COrluneMCSConnectionManager::InitializeConnection(std::int64_t nodeId,
                                                       const std::shared_ptr<COrluneMCSConnection>& connection,
                                                       bool topProvider) {
    return ORLUNE_GUARDED(false, [&] {
        if (!connection) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::uint16_t userId = 0;
        const auto it = m_mapConnections.find(nodeId);
        if (it != m_mapConnections.end()) {
            // Only the node itself may take its place again: a peer elsewhere
            // that names the node id would take over its link and user id.
            if (topProvider && !ComesFromSamePeer(*it->second, *connection)) {
                ORLUNE_LOG_LIMITED(orlune::eWarning,
                                   "COrluneMCSConnectionManager::InitializeConnection - node " +
                                       std::to_string(nodeId) +
                                       " is connected from another address, the new connection is refused.");
                return false;
            }
            // A node that connected again keeps its user id.
            ORLUNE_LOG_LIMITED(
                orlune::eWarning,
                "COrluneMCSConnectionManager::InitializeConnection - close old connection and remove the link from "
                "the map");
            if (topProvider) {
                userId = it->second->m_nUserId;
            }
            it->second->Close();
            m_mapConnections.erase(it);
        } else if (topProvider) {
            userId = GenerateUserId();
        }
        connection->m_nUserId = userId;
        connection->m_nNodeId = nodeId;
        return m_mapConnections.emplace(nodeId, connection).second;
    });
}

bool COrluneMCSConnectionManager::Close() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        for (const auto& entry : m_mapConnections) {
            entry.second->Close();
        }
        m_mapConnections.clear();
        return true;
    });
}

bool COrluneMCSConnectionManager::Close(const orlune::_q_mcs_Connection& address) {
    return ORLUNE_GUARDED(false, [&] {
        if (IsEmptyAddress(address)) {
            orlune::LogError("COrluneMCSConnectionManager::Close - invalid connection id.");
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!FindConnection(address, connection)) {
            return false;
        }
        NoteGone(*connection);
        connection->Close();
        // Found by user id, the entry is the one that holds this link.
        for (auto it = m_mapConnections.begin(); it != m_mapConnections.end(); ++it) {
            if (it->second == connection) {
                m_mapConnections.erase(it);
                break;
            }
        }
        return true;
    });
}

bool COrluneMCSConnectionManager::Remove(const std::shared_ptr<COrluneMCSConnection>& connection) {
    return ORLUNE_GUARDED(false, [&] {
        if (!connection) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        for (auto it = m_mapConnections.begin(); it != m_mapConnections.end(); ++it) {
            if (it->second == connection) {
                NoteGone(*connection);
                connection->Close();
                m_mapConnections.erase(it);
                return true;
            }
        }
        return false;
    });
}

bool COrluneMCSConnectionManager::IsOpen(const orlune::_q_mcs_Connection& address) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!FindConnection(address, connection)) {
            // A question with a plain answer: asked of a picture connection
            // that names a student of a class that just ended, for one.
            ORLUNE_LOG_LIMITED(orlune::eInfo,
                               "COrluneMCSConnectionManager::IsOpen - no link of " +
                                   (address.m_nNodeId != 0 ? "node " + std::to_string(address.m_nNodeId)
                                                           : "user " + std::to_string(address.m_nUserId)) +
                                   " here.");
            return false;
        }
        return connection->IsOpen();
    });
}

bool COrluneMCSConnectionManager::GetConnection(const orlune::_q_mcs_Connection& address,
                                                std::shared_ptr<COrluneMCSConnection>& connection) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        return FindConnection(address, connection);
    });
}

bool COrluneMCSConnectionManager::FindConnection(const orlune::_q_mcs_Connection& address,
                                                 std::shared_ptr<COrluneMCSConnection>& connection) const {
    return ORLUNE_GUARDED(false, [&] {
        if (address.m_nNodeId != 0) {
            const auto it = m_mapConnections.find(address.m_nNodeId);
            if (it == m_mapConnections.end()) {
                return false;
            }
            connection = it->second;
            return true;
        }
        if (address.m_nUserId == orlune::kMCSNoUserId) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMCSConnectionManager::FindConnection - invalid connection id.");
            return false;
        }
        // Ascending node ids: the lowest node that carries the user id.
        for (const auto& entry : m_mapConnections) {
            if (entry.second->m_nUserId == address.m_nUserId) {
                connection = entry.second;
                return true;
            }
        }
        return false;
    });
}

bool COrluneMCSConnectionManager::GetIPAddress(const orlune::_q_mcs_Connection& address, bool remote,
                                               std::uint32_t& ipAddress) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!FindConnection(address, connection)) {
            LogNoLink("GetIPAddress", address);
            return false;
        }
        ipAddress = connection->GetIPAddress(remote);
        return true;
    });
}

std::size_t COrluneMCSConnectionManager::CountFrom(std::uint32_t ipAddress, std::int64_t exceptNode) const {
    return ORLUNE_GUARDED(std::size_t{0}, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::size_t count = 0;
        for (const auto& [node, connection] : m_mapConnections) {
            if (node != exceptNode && connection && connection->IsOpen() &&
                connection->GetIPAddress(true) == ipAddress) {
                ++count;
            }
        }
        return count;
    });
}

bool COrluneMCSConnectionManager::Send(const orlune::_q_mcs_Connection& address,
                                       const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<COrluneMCSConnection> connection;
        {
            std::lock_guard<std::mutex> lock(m_mutexConnections);
            if (!FindConnection(address, connection)) {
                LogNoLink("Send", address);
                return false;
            }
        }
        // Sent outside the lock: a socket may report the write to the link's
        // sink before Send returns, and the sink may come back here.
        return connection->Send(message);
    });
}

bool COrluneMCSConnectionManager::SendFrame(const std::vector<orlune::_q_mcs_Connection>& addresses,
                                            const std::shared_ptr<COrluneBaseStorage>& frame) {
    return ORLUNE_GUARDED(false, [&] {
        std::vector<std::shared_ptr<COrluneMCSConnection>> connections;
        connections.reserve(addresses.size());
        bool all = true;
        {
            std::lock_guard<std::mutex> lock(m_mutexConnections);
            for (const auto& address : addresses) {
                std::shared_ptr<COrluneMCSConnection> connection;
                if (!FindConnection(address, connection)) {
                    LogNoLink("Send", address);
                    all = false;
                    continue;
                }
                connections.push_back(std::move(connection));
            }
        }
        // Sent outside the lock, as Send does.
        for (const auto& connection : connections) {
            all = connection->SendFrame(frame) && all;
        }
        return all;
    });
}

bool COrluneMCSConnectionManager::GetNodeId(std::uint16_t userId, std::int64_t& nodeId) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!FindConnection({0, userId}, connection)) {
            return false;
        }
        nodeId = connection->m_nNodeId;
        return true;
    });
}

bool COrluneMCSConnectionManager::GetUserId(std::int64_t nodeId, std::uint16_t& userId) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!FindConnection(orlune::MCSNodeAddress(nodeId), connection)) {
            return false;
        }
        userId = connection->m_nUserId;
        return true;
    });
}

bool COrluneMCSConnectionManager::SetChannelId(std::int64_t nodeId, std::uint16_t channelId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!FindConnection(orlune::MCSNodeAddress(nodeId), connection)) {
            return false;
        }
        connection->m_nChannelId = channelId;
        return true;
    });
}

bool COrluneMCSConnectionManager::GetChannelId(std::int64_t nodeId, std::uint16_t& channelId) const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        std::shared_ptr<COrluneMCSConnection> connection;
        if (!FindConnection(orlune::MCSNodeAddress(nodeId), connection)) {
            return false;
        }
        channelId = connection->m_nChannelId;
        return true;
    });
}

bool COrluneMCSConnectionManager::GetAllConnections(std::list<std::shared_ptr<COrluneMCSConnection>>& connections) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexConnections);
        for (const auto& entry : m_mapConnections) {
            connections.push_back(entry.second);
        }
        return true;
    });
}

std::uint16_t COrluneMCSConnectionManager::GenerateUserId() const {
    std::set<std::uint16_t> taken;
    for (const auto& entry : m_mapConnections) {
        taken.insert(entry.second->m_nUserId);
    }
    // The lowest id no link carries, so a freed id comes back first.
    std::uint32_t candidate = orlune::kMCSFirstLinkUserId;
    for (auto it = taken.lower_bound(orlune::kMCSFirstLinkUserId); it != taken.end() && *it == candidate; ++it) {
        ++candidate;
    }
    return candidate <= orlune::kMCSLastUserId ? static_cast<std::uint16_t>(candidate) : orlune::kMCSNoId;
}

void COrluneMCSConnectionManager::NoteGone(const COrluneMCSConnection& connection) {
    if (m_deqGone.size() == kGoneRemembered) {
        m_deqGone.pop_front();
    }
    m_deqGone.push_back({connection.m_nNodeId.load(), connection.m_nUserId.load()});
}

void COrluneMCSConnectionManager::LogNoLink(const char* operation, const orlune::_q_mcs_Connection& address) const {
    const bool gone = std::any_of(m_deqGone.begin(), m_deqGone.end(), [&](const orlune::_q_mcs_Connection& link) {
        return address.m_nNodeId != 0
                   ? link.m_nNodeId == address.m_nNodeId
                   : address.m_nUserId != orlune::kMCSNoUserId && link.m_nUserId == address.m_nUserId;
    });
    if (gone) {
        ORLUNE_LOG_LIMITED(orlune::eInfo, std::string("COrluneMCSConnectionManager::") + operation + " - the link of " +
                                              (address.m_nNodeId != 0 ? "node " + std::to_string(address.m_nNodeId)
                                                                      : "user " + std::to_string(address.m_nUserId)) +
                                              " closed already.");
        return;
    }
    ORLUNE_LOG_LIMITED(orlune::eError,
                       std::string("COrluneMCSConnectionManager::") + operation + " - invalid connection.");
}
