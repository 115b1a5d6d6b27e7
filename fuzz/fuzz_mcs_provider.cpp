// Hands one message, rebuilt from arbitrary bytes, to a node controller as
// if it had arrived on a link: at a top provider (bit 0 of the first input
// byte set) on a link that has not joined the domain yet, at a lower node on
// its registered link to the top. Whatever the message says, the domain's
// other link is never written to, closed or given other ids (unless a
// request names its node: that node has connected again), and the arrival
// link ends in exactly one state: still waiting (open, unanswered), closed
// and forgotten, or in the domain under the node id it asked for.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneBaseSocket.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMCSNodeController.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageDomainConnectRequest.h"
#include "OrluneMessageFactory.h"
#include "OrluneSocketFactory.h"

namespace {

constexpr std::uint32_t kDomainId = 0x5250454D;
constexpr std::int64_t kOwnNode = 0x0000000100000001LL;
constexpr std::int64_t kOtherNode = 20;

class CQuietSink : public IOrluneMCSIndicationEvents {
public:
    bool OnIndicationEvent(const std::shared_ptr<COrluneMessageBase>&) override { return true; }
};

// Remembers which links wrote something; the mock socket reports every
// write inside Send.
class CRecordingController : public COrluneMCSNodeController {
public:
    using COrluneMCSNodeController::COrluneMCSNodeController;
    using COrluneMCSProvider::GetNotAssignedCount;
    using COrluneMCSProvider::IsNotAssignedConnection;

    void OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection, orlune::MessageType type) override {
        m_vecWriters.push_back(connection.get());
        COrluneMCSNodeController::OnSentEvent(connection, type);
    }

    std::vector<const COrluneMCSConnection*> m_vecWriters;
};

std::shared_ptr<COrluneMCSConnection> OpenLink(CRecordingController& controller) {
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection);
    std::shared_ptr<COrluneMCSConnection> link;
    if (!controller.CreateNotAssignedConnection(socket, link)) {
        __builtin_trap();
    }
    // Opens the mock without a connect report, as an accepted socket is.
    socket->Listen(1);
    return link;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool top = (data[0] & 1) != 0;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    const auto message = COrluneMessageFactory::CreateMessage(bytes, static_cast<std::uint32_t>(bytes.size()));
    if (!message) {
        return 0;
    }

    auto sink = std::make_shared<CQuietSink>();
    auto controller = std::make_shared<CRecordingController>(sink, top);
    controller->m_nNodeId = kOwnNode;
    controller->CreateDomain(kDomainId);
    std::uint16_t user = 0;
    controller->AttachUser(kDomainId, user);

    // The other link is a student's at the top, another connection at a
    // lower node; it is in the domain either way.
    auto other = OpenLink(*controller);
    controller->PopNotAssignConnection(other);
    controller->CreateConnection(kDomainId, kOtherNode, other);
    const std::uint16_t otherUser = other->m_nUserId;
    std::shared_ptr<COrluneMCSConnection> arrival = OpenLink(*controller);
    if (!top) {
        controller->PopNotAssignConnection(arrival);
        controller->CreateConnection(kDomainId, kOwnNode, arrival);
    }
    controller->m_vecWriters.clear();

    controller->OnReceivedEvent(arrival, message);

    const auto request = std::dynamic_pointer_cast<COrluneMessageDomainConnectRequest>(message);
    const bool takesOver = top && request && request->m_calling_node == kOtherNode;
    for (const COrluneMCSConnection* writer : controller->m_vecWriters) {
        if (writer != arrival.get()) {
            __builtin_trap();
        }
    }
    if (!takesOver && (!other->IsOpen() || other->m_nNodeId != kOtherNode || other->m_nUserId != otherUser ||
                       !controller->IsOpen(kDomainId, {kOtherNode, 0xFFFF}))) {
        __builtin_trap();
    }
    if (!top) {
        // A lower node never takes a domain-connect request.
        if (message->GetMsgType() == orlune::eDomainConnectRequest && !controller->m_vecWriters.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    const bool waiting = controller->IsNotAssignedConnection(arrival);
    const bool registered = arrival->IsOpen() && arrival->m_nNodeId != 0;
    if (waiting) {
        if (!arrival->IsOpen() || registered || !controller->m_vecWriters.empty()) {
            __builtin_trap();
        }
    } else if (registered) {
        // Taken in: answered once, under the node it named, with the user id
        // of that node's earlier link if it had one.
        if (!request || request->m_calling_node != arrival->m_nNodeId ||
            (takesOver && (other->IsOpen() || arrival->m_nUserId != otherUser)) ||
            controller->m_vecWriters.size() != 1 || !controller->IsOpen(kDomainId, {arrival->m_nNodeId, 0xFFFF})) {
            __builtin_trap();
        }
    } else if (arrival->IsOpen() || !controller->m_vecWriters.empty()) {
        __builtin_trap();
    }
    if (controller->GetNotAssignedCount() != (waiting ? 1u : 0u)) {
        __builtin_trap();
    }
    return 0;
}
