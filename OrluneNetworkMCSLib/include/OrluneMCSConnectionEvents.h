#pragma once

#include <memory>

#include "OrluneMessageType.h"

class COrluneMCSConnection;
class COrluneMessageBase;

// What an MCS link reports upward. Every call arrives synchronously on the
// network I/O thread that finished the socket operation; the link never
// looks at anything the sink does in return.
class IOrluneMCSConnectionEvents {
public:
    virtual ~IOrluneMCSConnectionEvents() = default;

    // An outgoing connect of the link's socket succeeded.
    virtual void OnConnectedEvent(const std::shared_ptr<COrluneMCSConnection>& connection) = 0;
    // One whole message arrived; the link's next read waits for the return.
    virtual void OnReceivedEvent(const std::shared_ptr<COrluneMCSConnection>& connection,
                                 const std::shared_ptr<COrluneMessageBase>& message) = 0;
    // A message of this type was written (0 when its header did not read back).
    virtual void OnSentEvent(const std::shared_ptr<COrluneMCSConnection>& connection, orlune::MessageType type) = 0;
    // A network-error event; the failed link is named in it by its user id.
    virtual void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) = 0;
    // What the link calls: the same event together with the link that
    // failed, for a sink that has to act on that very link (a user id does
    // not name a link that has none yet). Passes the event on by default.
    virtual void OnConnectionErrorEvent(const std::shared_ptr<COrluneMCSConnection>& /*connection*/,
                                        const std::shared_ptr<COrluneMessageBase>& event) {
        OnErrorEvent(event);
    }
};
