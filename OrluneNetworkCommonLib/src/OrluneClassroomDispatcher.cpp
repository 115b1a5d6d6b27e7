#include "OrluneClassroomDispatcher.h"

#include <vector>

#include "OrluneBaseSocket.h"
#include "OrlunePacketParser.h"

namespace {

template <typename Deliver>
bool DispatchToAll(CEventsConnectionLock<IOrluneClassroomEvents, std::mutex>& sinks,
                   const std::shared_ptr<COrluneMessageBase>& message, Deliver deliver) {
    if (!message) {
        return false;
    }
    // The snapshot keeps every sink alive for its call.
    std::vector<std::shared_ptr<IOrluneClassroomEvents>> snapshot;
    sinks.Get(snapshot);
    bool result = true;
    for (const auto& sink : snapshot) {
        result = deliver(*sink) && result;
    }
    return result;
}

}  // namespace

bool COrluneClassroomDispatcher::DispatchDiscoveryMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    return DispatchToAll(*this, message,
                         [&message](IOrluneClassroomEvents& sink) { return sink.OnDiscoveryMessageReceived(message); });
}

bool COrluneClassroomDispatcher::DispatchClassroomMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    return DispatchToAll(*this, message,
                         [&message](IOrluneClassroomEvents& sink) { return sink.OnClassroomMessageReceived(message); });
}

bool COrluneClassroomDispatcher::DispatchDiscoveryDatagram(std::uint32_t length, const std::vector<std::uint8_t>& bytes,
                                                           const std::shared_ptr<COrluneBaseSocket>& socket) {
    if (!socket) {
        return false;
    }
    std::shared_ptr<COrluneMessageBase> message;
    if (!COrlunePacketParser::ParsePacket(message, socket->GetIPAddress(true), length, bytes) || !message) {
        return false;
    }
    return DispatchDiscoveryMessage(message);
}
