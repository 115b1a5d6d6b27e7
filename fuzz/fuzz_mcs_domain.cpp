// Hands one message, rebuilt from arbitrary bytes, to the domain handler of
// its type, at a top provider or at a lower node (bit 0 of the first input
// byte). Whatever the message says, the domain's other link is never
// written to, closed or given other ids, at the top the arrival link keeps
// its node and user id unless it was closed and joins no channel but its
// own user-id channel or a static one, and no local event is handed up
// as channel data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneBaseSocket.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneMCSChannelManager.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSConnectionEvents.h"
#include "OrluneMCSDomain.h"
#include "OrluneMCSMessageRoles.h"
#include "OrluneMCSProvider.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageFactory.h"
#include "OrluneSocketFactory.h"

namespace {

constexpr std::uint32_t kDomainId = 0x5250454D;

// Remembers which links wrote something; the mock socket reports every
// write inside Send.
class WriteSink : public IOrluneMCSConnectionEvents {
public:
    void OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>&) override {}
    void OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>&,
                         const std::shared_ptr<COrluneMessageBase>&) override {}
    void OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection, orlune::MessageType) override {
        m_vecWriters.push_back(connection.get());
    }
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>&) override {}

    std::vector<const COrluneMCSConnection*> m_vecWriters;
};

std::shared_ptr<COrluneMCSConnection> OpenLink(const std::shared_ptr<WriteSink>& sink, bool top) {
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eMockSocket, orlune::eMockConnection);
    auto link = std::make_shared<COrluneMCSConnection>(sink, socket, top);
    socket->AdviseListener(link);
    socket->Connect(0x0100007F, 1);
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
    // The provider's own routing.
    const COrluneMCSDomain::Handler handler = COrluneMCSProvider::GetHandler(message->GetMsgType());
    if (handler == nullptr) {
        return 0;
    }

    auto sink = std::make_shared<WriteSink>();
    COrluneMCSDomain domain(kDomainId);
    std::uint16_t id = 0;
    domain.CreateUserId(id);
    domain.DoChannelConvene(id, id);
    auto arrival = OpenLink(sink, top);
    auto other = OpenLink(sink, top);
    domain.CreateConnection(10, arrival, top);
    domain.CreateConnection(20, other, top);
    arrival->m_nUserId = 1002;
    arrival->m_nChannelId = 1002;
    other->m_nUserId = 1003;
    other->m_nChannelId = 1003;

    std::shared_ptr<COrluneMessageBase> indication;
    (domain.*handler)(arrival, message, indication);

    for (const COrluneMCSConnection* writer : sink->m_vecWriters) {
        if (writer != arrival.get()) {
            __builtin_trap();
        }
    }
    if (!other->IsOpen() || other->m_nNodeId != 20 || other->m_nUserId != 1003 || other->m_nChannelId != 1003) {
        __builtin_trap();
    }
    if (top && arrival->IsOpen() && (arrival->m_nNodeId != 10 || arrival->m_nUserId != 1002)) {
        __builtin_trap();
    }
    const std::uint16_t joined = arrival->m_nChannelId;
    if (top && arrival->IsOpen() && joined != 1002 && !COrluneMCSChannelManager::IsStaticChannel(joined)) {
        __builtin_trap();
    }
    if (const auto data = std::dynamic_pointer_cast<COrluneEventMCSSendData>(indication)) {
        if (data->m_spDataMessage && orlune::IsLocalEventType(data->m_spDataMessage->GetMsgType())) {
            __builtin_trap();
        }
    }
    return 0;
}
