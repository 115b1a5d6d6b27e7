// The provider's role, its domains and the operations that forward to a
// domain. Links, routing and indications are in OrluneMCSProviderLinks.cpp.

#include "OrluneMCSProvider.h"

#include <string>
#include <utility>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneLogRateLimit.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneNetworkMCSLimits.h"

namespace {

void LogRefusal(const char* text) {
    orlune::LogError(std::string("COrluneMCSProvider::") + text);
}

}  // namespace

COrluneMCSProvider::COrluneMCSProvider(const std::shared_ptr<IOrluneMCSIndicationEvents>& sink,
                                       const COrluneAdmissionGate::Limits& unjoined)
    : m_wpIndicationEvents(sink), m_unjoined(unjoined) {}

COrluneAdmissionGate::Limits COrluneMCSProvider::UnjoinedLimits() {
    return {orlune::limits::kUnjoinedLinks, orlune::limits::kUnjoinedLinksPerAddress, orlune::limits::kUnjoinedGrace,
            true};
}

COrluneAddressTally COrluneMCSProvider::MakeUnjoinedTally() {
    return COrluneAdmissionGate::MakeTally(UnjoinedLimits());
}

COrluneMCSProvider::~COrluneMCSProvider() {
    // Nothing reports on them from here on: a link whose connect completes
    // now, or that was accepted and reads, would keep its socket open with
    // nobody left to close it.
    ORLUNE_GUARDED_VOID([&] { CloseNotAssignedConnections(std::nullopt); });
}

void COrluneMCSProvider::SetTopProvider(bool topProvider) {
    m_bTopProvider = topProvider;
}

bool COrluneMCSProvider::GetTopProvider() const {
    return m_bTopProvider;
}

bool COrluneMCSProvider::Initialize(std::uint16_t port, std::uint32_t timeout) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bTopProvider) {
            return true;
        }
        return StartListening(shared_from_this(), port, timeout);
    });
}

bool COrluneMCSProvider::Uninitialize() {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bTopProvider) {
            CloseNotAssignedConnections(std::nullopt);
            return true;
        }
        return StopListening();
    });
}

bool COrluneMCSProvider::FindDomain(std::uint32_t domainId, std::shared_ptr<COrluneMCSDomain>& domain) const {
    std::lock_guard<std::mutex> lock(m_mutexDomains);
    const auto it = m_mapDomains.find(domainId);
    if (it == m_mapDomains.end() || !it->second) {
        return false;
    }
    domain = it->second;
    return true;
}

std::shared_ptr<COrluneMCSDomain> COrluneMCSProvider::DomainFor(std::uint32_t domainId, const char* label) const {
    std::shared_ptr<COrluneMCSDomain> domain;
    if (!FindDomain(domainId, domain)) {
        orlune::LogError(std::string("COrluneMCSProvider::") + label + " - domain doesn't exist.");
        return nullptr;
    }
    return domain;
}

template <class Operation>
bool COrluneMCSProvider::OnDomain(std::uint32_t domainId, const char* label, const char* refusal,
                                  Operation&& operation) const {
    const auto domain = DomainFor(domainId, label);
    if (!domain) {
        return false;
    }
    if (!std::forward<Operation>(operation)(*domain)) {
        orlune::LogError(std::string("COrluneMCSProvider::") + label + " - " + refusal);
        return false;
    }
    return true;
}

bool COrluneMCSProvider::CreateDomain(std::uint32_t domainId) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutexDomains);
        if (m_mapDomains.count(domainId) != 0) {
            LogRefusal("CreateDomain - domain already exists.");
            return false;
        }
        auto domain = std::make_shared<COrluneMCSDomain>(domainId);
        if (!domain) {
            LogRefusal("CreateDomain - can't create domain.");
            return false;
        }
        m_mapDomains.emplace(domainId, std::move(domain));
        return true;
    });
}

bool COrluneMCSProvider::DeleteDomain(std::uint32_t domainId) {
    return ORLUNE_GUARDED(false, [&] {
        if (!m_bTopProvider) {
            // A link whose connect has not completed yet is in no domain: left
            // alone, its completion would find the domain gone and nobody
            // would ever close it. One that completes and leaves the list
            // first meets the domain's end there (see the node controller).
            CloseNotAssignedConnections(domainId);
        }
        std::shared_ptr<COrluneMCSDomain> removed;
        {
            std::lock_guard<std::mutex> lock(m_mutexDomains);
            const auto it = m_mapDomains.find(domainId);
            if (it == m_mapDomains.end()) {
                LogRefusal("DeleteDomain - domain doesn't exist.");
                return false;
            }
            removed = std::move(it->second);
            m_mapDomains.erase(it);
        }
        // Let go outside the lock: the last reference closes the domain's
        // links, and a closing link may report to this provider.
        removed.reset();
        return true;
    });
}

bool COrluneMCSProvider::AttachUser(std::uint32_t domainId, std::uint16_t& userId) {
    return ORLUNE_GUARDED(false, [&] {
        userId = orlune::kMCSNoUserId;
        return OnDomain(domainId, "AttachUser", "cannot create user id", [&](COrluneMCSDomain& domain) {
            if (domain.CreateUserId(userId)) {
                return true;
            }
            userId = orlune::kMCSNoUserId;
            return false;
        });
    });
}

bool COrluneMCSProvider::AttachUser(std::uint32_t domainId, std::int64_t nodeId) {
    return ORLUNE_GUARDED(false, [&] {
        if (m_bTopProvider) {
            orlune::LogWarning("COrluneMCSProvider::AttachUser - should not call this for top domain.");
        }
        const auto domain = DomainFor(domainId, "AttachUser");
        return domain && domain->DoUserIdRequest(nodeId);
    });
}

bool COrluneMCSProvider::DetachUser(std::uint32_t domainId, std::uint16_t userId) {
    return ORLUNE_GUARDED(false, [&] {
        // A lower node's user has no channel on this side.
        return OnDomain(domainId, "DetachUser", "cannot remove user id",
                        [&](COrluneMCSDomain& domain) { return !m_bTopProvider || domain.RemoveChannel(userId); });
    });
}

bool COrluneMCSProvider::DetachUserIndication(std::uint32_t domainId, std::uint16_t userId, std::int64_t nodeId) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "DetachUserIndication");
        if (!domain) {
            return false;
        }
        if (domain->DoDeleteListUsers(userId, nodeId)) {
            return true;
        }
        std::shared_ptr<COrluneMCSConnection> link;
        if (!domain->GetConnection(orlune::MCSNodeAddress(nodeId), link) || !link || !link->IsOpen()) {
            // The other end closed the link first (a class that stopped):
            // nobody is left to tell.
            ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneMCSProvider::DetachUserIndication - the link of node " +
                                                  std::to_string(nodeId) +
                                                  " closed already; no detach indication sent.");
            return false;
        }
        orlune::LogError("COrluneMCSProvider::DetachUserIndication - cannot send detach indication");
        return false;
    });
}

bool COrluneMCSProvider::SendDataRequest(std::uint32_t domainId, const orlune::_q_mcs_Connection& target,
                                         std::int64_t sendingNode, std::uint16_t senderId, std::uint16_t channelId,
                                         const COrluneMemoryBuffer& data) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "SendDataRequest");
        return domain && domain->SendDataRequest(target, sendingNode, senderId, channelId, data);
    });
}

bool COrluneMCSProvider::SendDataRequest(std::uint32_t domainId, const std::vector<orlune::_q_mcs_Connection>& targets,
                                         std::int64_t sendingNode, std::uint16_t senderId, std::uint16_t channelId,
                                         const COrluneMemoryBuffer& data) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "SendDataRequest");
        return domain && domain->SendDataRequest(targets, sendingNode, senderId, channelId, data);
    });
}

bool COrluneMCSProvider::LeaveChannel(std::uint32_t domainId, std::uint16_t channelId) {
    return ORLUNE_GUARDED(false, [&] {
        return OnDomain(domainId, "LeaveChannel", "cannot leave the channel",
                        [&](COrluneMCSDomain& domain) { return domain.LeaveChannel(channelId); });
    });
}

bool COrluneMCSProvider::ChannelConvene(std::uint32_t domainId, std::uint16_t ownerId, std::uint16_t& channelId) {
    return ORLUNE_GUARDED(false, [&] {
        return OnDomain(domainId, "ChannelConvene", "cannot create channel.", [&](COrluneMCSDomain& domain) {
            if (domain.DoChannelConvene(ownerId, channelId)) {
                return true;
            }
            channelId = orlune::kMCSNoUserId;
            return false;
        });
    });
}

bool COrluneMCSProvider::ChannelDisband(std::uint32_t domainId, std::uint16_t channelId) {
    return ORLUNE_GUARDED(false, [&] {
        return OnDomain(domainId, "ChannelDisband", "cannot disband channel.",
                        [&](COrluneMCSDomain& domain) { return domain.DoChannelDisband(channelId); });
    });
}

bool COrluneMCSProvider::AdmitUsers(std::uint32_t domainId, std::uint16_t ownerId, std::uint16_t channelId,
                                    const std::vector<std::uint16_t>& userIds) {
    return ORLUNE_GUARDED(false, [&] {
        return OnDomain(domainId, "AdmitUsers", "cannot admit users.",
                        [&](COrluneMCSDomain& domain) { return domain.DoAdmitUsers(ownerId, channelId, userIds); });
    });
}

bool COrluneMCSProvider::ExpelUsers(std::uint32_t domainId, std::uint16_t ownerId, std::uint16_t channelId,
                                    const std::vector<std::uint16_t>& userIds) {
    return ORLUNE_GUARDED(false, [&] {
        return OnDomain(domainId, "ExpelUsers", "cannot expel users.",
                        [&](COrluneMCSDomain& domain) { return domain.DoExpelUsers(ownerId, channelId, userIds); });
    });
}

bool COrluneMCSProvider::IsOpen(std::uint32_t domainId, const orlune::_q_mcs_Connection& connection) {
    return ORLUNE_GUARDED(false, [&] {
        // A domain that ended (its class stopped) holds no open link: asked
        // as a class changes, that is the answer, not a fault.
        std::shared_ptr<COrluneMCSDomain> domain;
        return FindDomain(domainId, domain) && domain->IsOpen(connection);
    });
}

bool COrluneMCSProvider::GetIPAddress(std::uint32_t domainId, const orlune::_q_mcs_Connection& connection,
                                      std::uint32_t& address) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "GetConnectionInfo");
        std::uint32_t found = 0;
        if (!domain || !domain->GetIPAddress(connection, found)) {
            return false;
        }
        address = found;
        return true;
    });
}

bool COrluneMCSProvider::GetPeerIPAddress(std::uint32_t domainId, const orlune::_q_mcs_Connection& connection,
                                          std::uint32_t& address) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "GetPeerIPAddress");
        std::shared_ptr<COrluneMCSConnection> link;
        if (!domain || !domain->GetConnection(connection, link) || !link) {
            return false;
        }
        address = link->GetIPAddress(true);
        return true;
    });
}

bool COrluneMCSProvider::CreateConnection(std::uint32_t domainId, std::int64_t nodeId,
                                          const std::shared_ptr<COrluneMCSConnection>& connection) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "CreateConnection");
        if (!domain) {
            return false;
        }
        if (connection) {
            connection->m_nDomainId = domainId;
        }
        return domain->CreateConnection(nodeId, connection, m_bTopProvider);
    });
}

bool COrluneMCSProvider::CloseConnection(std::uint32_t domainId, std::int64_t nodeId) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "CloseConnection");
        return domain && domain->CloseConnection(nodeId);
    });
}

bool COrluneMCSProvider::SendNode(std::uint32_t domainId, std::int64_t nodeId) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "SendNode");
        return domain && domain->DoListNodes(nodeId);
    });
}

bool COrluneMCSProvider::Disconnect(std::uint32_t domainId, std::uint16_t userId,
                                    const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        const auto domain = DomainFor(domainId, "Disconnect");
        return domain && domain->Disconnect({0, userId}, message);
    });
}
