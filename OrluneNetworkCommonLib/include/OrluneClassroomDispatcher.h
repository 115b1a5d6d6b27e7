#pragma once

#include <memory>
#include <mutex>

#include "IOrluneClassroomEvents.h"
#include "OrluneEventsConnection.h"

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
    bool DispatchClassroomMessage(const std::shared_ptr<COrluneMessageBase>& message);
};
