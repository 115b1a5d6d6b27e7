#include "ConnectorTestSupport.h"

#include <algorithm>
#include <atomic>

#include "IOrluneEntityInfo.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneTestUdp.h"
#include "RepositoryTransientManager.h"

namespace connector_test {

// ------------------------------------------------------------- message log

void CMessageLog::Add(const MessagePtr& message) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_vecMessages.push_back(message);
    m_changed.notify_all();
}

bool CMessageLog::WaitFor(const std::function<bool(const Messages&)>& predicate, milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_lock);
    while (true) {
        // The predicate runs on a copy, without the lock: it may read this
        // log (or another) itself.
        const Messages copy = m_vecMessages;
        lock.unlock();
        if (predicate(copy)) {
            return true;
        }
        lock.lock();
        const std::size_t seen = copy.size();
        if (!m_changed.wait_until(lock, deadline, [&] { return m_vecMessages.size() != seen; })) {
            return false;
        }
    }
}

Messages CMessageLog::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_vecMessages;
}

std::vector<int> CMessageLog::Types() const {
    std::vector<int> types;
    for (const auto& message : Snapshot()) {
        types.push_back(message ? static_cast<int>(message->GetMsgType()) : 0);
    }
    return types;
}

std::size_t CMessageLog::Count(orlune::MessageType type) const {
    const auto types = Types();
    return static_cast<std::size_t>(std::count(types.begin(), types.end(), static_cast<int>(type)));
}

// -------------------------------------------------------------- controller

bool CRecordingController::OnDiscoveryMessageReceived(const MessagePtr& /*message*/) {
    return true;
}

bool CRecordingController::OnClassroomMessageReceived(const MessagePtr& message) {
    std::function<void(const MessagePtr&)> action;
    {
        std::lock_guard<std::mutex> lock(m_actionLock);
        action = m_onMessage;
    }
    if (action) {
        action(message);
    }
    // The thumbnail receiver's periodic requests would only interleave with
    // what a test looks at.
    if (!message || message->GetMsgType() != orlune::eFrameRequest) {
        m_log.Add(message);
    }
    return true;
}

void CRecordingController::SetOnMessage(std::function<void(const MessagePtr&)> action) {
    std::lock_guard<std::mutex> lock(m_actionLock);
    m_onMessage = std::move(action);
}

void CWireNode::OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection, const MessagePtr& message) {
    m_wire.Add(message);
    COrluneMCSNodeController::OnReceivedEvent(connection, message);
}

// ----------------------------------------------------------------- student

struct CScriptedStudent::CState {
    Options m_options;
    std::atomic<std::uint16_t> m_nUser{0};
    std::atomic<bool> m_bJoined{false};
    CMessageLog m_indications;

    // The node, for the network threads; let go when the student goes.
    std::shared_ptr<CWireNode> Node() {
        std::lock_guard<std::mutex> lock(m_nodeLock);
        return m_wpNode.lock();
    }
    void SetNode(const std::shared_ptr<CWireNode>& node) {
        std::lock_guard<std::mutex> lock(m_nodeLock);
        m_wpNode = node;
    }

private:
    std::mutex m_nodeLock;
    std::weak_ptr<CWireNode> m_wpNode;
};

class CScriptedStudent::CSink : public IOrluneMCSIndicationEvents {
public:
    explicit CSink(std::shared_ptr<CState> state) : m_spState(std::move(state)) {}

    bool OnIndicationEvent(const MessagePtr& message) override {
        // Recorded once acted upon, so that a wait sees what it caused.
        React(message);
        m_spState->m_indications.Add(message);
        return true;
    }

private:
    void React(const MessagePtr& message) {
        const auto node = m_spState->Node();
        if (!node) {
            return;
        }
        const std::int64_t self = node->m_nNodeId;
        const std::uint16_t user = m_spState->m_nUser;
        if (const auto admit = As<COrluneMessageChannelAdmit>(message)) {
            const auto& ids = admit->m_vecUserIds;
            if (m_spState->m_options.m_onAdmit && std::find(ids.begin(), ids.end(), user) != ids.end()) {
                m_spState->m_options.m_onAdmit();
            }
        } else if (As<COrluneMessageDomainConnectResponse>(message)) {
            node->AttachUser(kDomainId, self);
        } else if (const auto response = As<COrluneMessageUserIdResponse>(message)) {
            m_spState->m_nUser = response->m_userId;
        } else if (const auto joined = As<COrluneMessageChannelJoinResponse>(message)) {
            if (joined->m_nChannelId == user && !m_spState->m_options.m_bIdentify) {
                node->SendDataRequest(kDomainId, {self, kNoUser}, self, user, kTeacherUser,
                                      std::make_shared<COrluneMessageDataContainer>());
                m_spState->m_bJoined = true;
            } else if (joined->m_nChannelId == user) {
                auto identity = std::make_shared<COrluneMessageStudentData>();
                const std::uint16_t claimed = m_spState->m_options.m_nClaimedId;
                identity->m_nMCSId = claimed != 0 ? claimed : user;
                identity->m_strUsername = u"Student " + std::u16string(1, static_cast<char16_t>(u'A' + user % 26));
                identity->m_strMachineId = m_spState->m_options.m_strMachineId;
                identity->m_strMachineName = m_spState->m_options.m_strMachineName;
                node->SendDataRequest(kDomainId, {self, kNoUser}, self, user, kTeacherUser, identity);
                m_spState->m_bJoined = true;
            } else if (m_spState->m_options.m_bConfirm) {
                auto confirm = std::make_shared<COrluneMessageCommandConfirm>();
                confirm->m_nCommandId = orlune::eChannelJoinResponse;
                node->SendDataRequest(kDomainId, {self, kNoUser}, self, user, joined->m_nChannelId, confirm);
            }
        } else if (const auto disconnect = As<COrluneMessageDomainDisconnect>(message)) {
            if (m_spState->m_options.m_bLeaveOnDisconnect) {
                node->DetachUserIndication(kDomainId, user, self);
                node->DetachUser(kDomainId, user);
                node->DisconnectProvider(kDomainId, user,
                                         static_cast<orlune::q_mcs_Result_Codes>(disconnect->m_nReason));
            }
        }
    }

    std::shared_ptr<CState> m_spState;
};

CScriptedStudent::CScriptedStudent(std::uint16_t port, Options options)
    : m_spState(std::make_shared<CState>()), m_spSink(std::make_shared<CSink>(m_spState)) {
    m_spState->m_options = options;
    m_spNode = std::make_shared<CWireNode>(m_spSink, false);
    m_spState->SetNode(m_spNode);
    m_bStarted = m_spNode->Initialize(port, 10) && m_spNode->CreateDomain(kDomainId) &&
                 m_spNode->ConnectProvider(kDomainId, OrluneLoopbackIp(), port, 10);
}

CScriptedStudent::~CScriptedStudent() {
    m_spState->SetNode(nullptr);
    m_spNode->DeleteDomain(kDomainId);
    m_spNode->Uninitialize();
}

bool CScriptedStudent::WaitJoined(milliseconds timeout) const {
    return m_spState->m_indications.WaitFor([this](const Messages&) { return m_spState->m_bJoined.load(); }, timeout);
}

std::uint16_t CScriptedStudent::User() const {
    return m_spState->m_nUser;
}

std::int64_t CScriptedStudent::Node() const {
    return m_spNode->m_nNodeId;
}

CMessageLog& CScriptedStudent::Indications() const {
    return m_spState->m_indications;
}

bool CScriptedStudent::Confirm(std::uint16_t channel) {
    auto confirm = std::make_shared<COrluneMessageCommandConfirm>();
    confirm->m_nCommandId = orlune::eChannelJoinResponse;
    const std::int64_t self = Node();
    return m_spNode->SendDataRequest(kDomainId, {self, kNoUser}, self, User(), channel, confirm);
}

bool CScriptedStudent::SendMarker() {
    return SendMarkerAs(Node(), User());
}

bool CScriptedStudent::SendMarkerAs(std::int64_t sendingNode, std::uint16_t senderId) {
    return m_spNode->SendDataRequest(kDomainId, {Node(), kNoUser}, sendingNode, senderId, kTeacherUser,
                                     std::make_shared<COrluneMessageDataContainer>());
}

bool CScriptedStudent::Leave(std::uint32_t reason) {
    const std::int64_t self = Node();
    const std::uint16_t user = User();
    const bool detached =
        m_spNode->DetachUserIndication(kDomainId, user, self) && m_spNode->DetachUser(kDomainId, user);
    return m_spNode->DisconnectProvider(kDomainId, user, static_cast<orlune::q_mcs_Result_Codes>(reason)) && detached;
}

Messages CScriptedStudent::CommandsOn(std::uint16_t channel) const {
    Messages commands;
    for (const auto& message : m_spState->m_indications.Snapshot()) {
        const auto data = As<COrluneEventMCSSendData>(message);
        if (data && data->m_nChannelId == channel && data->m_spDataMessage) {
            commands.push_back(data->m_spDataMessage);
        }
    }
    return commands;
}

std::vector<std::vector<std::uint16_t>> CScriptedStudent::AdmitsNamingMe() const {
    std::vector<std::vector<std::uint16_t>> admits;
    const std::uint16_t user = User();
    for (const auto& message : Wire().Snapshot()) {
        const auto admit = As<COrluneMessageChannelAdmit>(message);
        if (admit &&
            std::find(admit->m_vecUserIds.begin(), admit->m_vecUserIds.end(), user) != admit->m_vecUserIds.end()) {
            admits.push_back(admit->m_vecUserIds);
        }
    }
    return admits;
}

std::size_t CScriptedStudent::JoinsOf(std::uint16_t channel) const {
    std::size_t joins = 0;
    for (const auto& message : Wire().Snapshot()) {
        const auto joined = As<COrluneMessageChannelJoinResponse>(message);
        joins += joined && joined->m_nChannelId == channel ? 1 : 0;
    }
    return joins;
}

std::uint32_t CScriptedStudent::DisconnectReason() const {
    for (const auto& message : Wire().Snapshot()) {
        if (const auto disconnect = As<COrluneMessageDomainDisconnect>(message)) {
            return static_cast<std::uint32_t>(disconnect->m_nReason);
        }
    }
    return 0;
}

// ----------------------------------------------------------------- students

std::vector<std::shared_ptr<IOrluneEntityUser>> MakeUsers(const std::vector<std::uint16_t>& mcsIds) {
    CRepositoryTransientManager repository;
    std::vector<std::shared_ptr<IOrluneEntityUser>> users;
    for (const std::uint16_t id : mcsIds) {
        std::shared_ptr<IOrluneEntityUser> user;
        repository.CreateUser(user);
        std::dynamic_pointer_cast<IOrluneEntityInfo>(user)->SetMCSId(id);
        users.push_back(user);
    }
    return users;
}

std::shared_ptr<IOrluneEntityUser> MakeUserWithMac(std::uint64_t mac) {
    auto users = MakeUsers({0});
    std::dynamic_pointer_cast<IOrluneEntityInfo>(users.front())->SetMACAddress(mac);
    return users.front();
}

}  // namespace connector_test
