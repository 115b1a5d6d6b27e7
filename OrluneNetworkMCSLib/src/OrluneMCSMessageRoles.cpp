#include "OrluneMCSMessageRoles.h"

#include <string>

#include "OrluneLogger.h"

namespace orlune {

namespace {

enum Takers : unsigned {
    eNobody = 0,
    eTopProvider = 1,
    eLowerNode = 2,
    eBoth = eTopProvider | eLowerNode,
};

Takers TakersOf(MessageType type) {
    switch (type) {
        case eDomainConnectRequest:
        case eListNodes:
        case eUserIdRequest:
        case eChannelJoinRequest:
        case eDeleteListUsers:
            return eTopProvider;
        case eDomainConnectResponse:
        case eUserIdResponse:
        case eChannelJoinResponse:
        case eChannelAdmit:
        case eChannelExpel:
        // At the top a bare container would skip the channel acceptance.
        case eDataContainer:
            return eLowerNode;
        case eDomainDisconnect:
        case eChannelSend:
            return eBoth;
        default:
            return eNobody;
    }
}

}  // namespace

bool IsMCSMessageForRole(MessageType type, bool topProvider) {
    return (TakersOf(type) & (topProvider ? eTopProvider : eLowerNode)) != 0;
}

bool IsLocalEventType(MessageType type) {
    return type >= eEventGlobal && type <= eEventWakeOnLAN;
}

bool CheckMCSMessageRole(MessageType type, bool topProvider, const char* operation) {
    if (IsMCSMessageForRole(type, topProvider)) {
        return true;
    }
    LogWarning(std::string(operation) + " - message type " + std::to_string(static_cast<unsigned>(type)) +
               " is not taken by a " + (topProvider ? "top provider" : "lower node") + ", dropped.");
    return false;
}

}  // namespace orlune
