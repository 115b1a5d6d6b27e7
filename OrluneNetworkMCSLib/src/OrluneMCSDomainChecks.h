#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSMessageRoles.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageFactory.h"

// The checks every domain handler starts with, shared by the two halves of
// the domain.
namespace orlune::mcs {

// The message as a T when it is one, came on a link and is meant for the
// link's side; otherwise empty, after an ERROR "<operation> - null message."
// (or "null connection.") or the role WARNING.
template <class T>
std::shared_ptr<T> TakeMessage(const std::shared_ptr<COrluneMCSConnection>& connection,
                               const std::shared_ptr<COrluneMessageBase>& message, const char* operation) {
    auto typed = std::dynamic_pointer_cast<T>(message);
    if (!typed) {
        LogError(std::string(operation) + " - null message.");
        return nullptr;
    }
    if (!connection) {
        LogError(std::string(operation) + " - null connection.");
        return nullptr;
    }
    if (!CheckMCSMessageRole(typed->GetMsgType(), connection->m_bTopProvider, operation)) {
        return nullptr;
    }
    return typed;
}

// Messages the domain only hands up: the message itself becomes the
// indication once TakeMessage accepts it.
template <class T>
bool PassOn(const std::shared_ptr<COrluneMCSConnection>& connection, const std::shared_ptr<COrluneMessageBase>& message,
            std::shared_ptr<COrluneMessageBase>& indication, const char* operation) {
    if (!TakeMessage<T>(connection, message, operation)) {
        return false;
    }
    indication = message;
    return true;
}

// At the top provider a lower node may speak only for itself: the node and
// user ids a message names must be those of the link it came on. False, with
// a WARNING, when they are not.
inline bool NamesOwnIds(const char* operation, std::int64_t linkNode, std::uint16_t linkUser, std::int64_t claimedNode,
                        std::uint16_t claimedUser) {
    if (linkNode != 0 && claimedNode == linkNode && claimedUser == linkUser) {
        return true;
    }
    ORLUNE_LOG_LIMITED(eWarning, std::string(operation) + " - node " + std::to_string(claimedNode) + " user " +
                                     std::to_string(claimedUser) + " are not the connection's node " +
                                     std::to_string(linkNode) + " user " + std::to_string(linkUser) + ", dropped.");
    return false;
}

inline bool NamesOwnNode(const char* operation, std::int64_t linkNode, std::int64_t claimedNode) {
    if (linkNode != 0 && claimedNode == linkNode) {
        return true;
    }
    ORLUNE_LOG_LIMITED(eWarning, std::string(operation) + " - node " + std::to_string(claimedNode) +
                                     " is not the connection's node " + std::to_string(linkNode) + ", dropped.");
    return false;
}

// A new message of the type as a T; empty, after an ERROR "<operation> -
// can't create <name> message.", when the factory gives none.
template <class T>
std::shared_ptr<T> MakeMessage(orlune::MessageType type, const char* operation, const char* name) {
    auto typed = std::dynamic_pointer_cast<T>(COrluneMessageFactory::CreateMessage(type));
    if (!typed) {
        LogError(std::string(operation) + " - can't create " + name + " message.");
    }
    return typed;
}

}  // namespace orlune::mcs
