#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "IOrluneClassroomEvents.h"
#include "OrluneEventsConnection.h"

class COrluneBaseSocket;
class COrluneMessageBase;

// A locked list of weak IOrluneClassroomEvents sinks (Advise, Unadvise, Get)
// with the two ways of handing them a message.
//
// Both dispatches call every live sink, in the order they were advised, on
// the calling thread and outside the list's mutex (so a sink may advise or
// unadvise during its call). A sink's false does not stop the others. The
// result is the AND of all sinks' results, true with no sink, and false for
// an empty message, which reaches nobody.
class COrluneClassroomDispatcher : public CEventsConnectionLock<IOrluneClassroomEvents, std::mutex> {
public:
    bool DispatchDiscoveryMessage(const std::shared_ptr<COrluneMessageBase>& message);
    // Rebuilds the first length bytes of a datagram received on socket, with
    // the socket's sender as the message's address, and dispatches it as a
    // discovery message; false for no socket or bytes that do not parse.
    bool DispatchDiscoveryDatagram(std::uint32_t length, const std::vector<std::uint8_t>& bytes,
                                   const std::shared_ptr<COrluneBaseSocket>& socket);
    bool DispatchClassroomMessage(const std::shared_ptr<COrluneMessageBase>& message);
};
