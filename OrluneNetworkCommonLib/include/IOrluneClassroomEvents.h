#pragma once

#include <memory>

class COrluneMessageBase;

// The sink through which discovery engines and connector managers hand what
// they received to a controller. The result says whether the sink took the
// message; a sink may keep the shared message.
class IOrluneClassroomEvents {
public:
    virtual ~IOrluneClassroomEvents() = default;

    // A message that arrived over UDP discovery (or a discovery engine's own
    // event).
    virtual bool OnDiscoveryMessageReceived(const std::shared_ptr<COrluneMessageBase>& message) = 0;
    // A message or local event of the classroom connection.
    virtual bool OnClassroomMessageReceived(const std::shared_ptr<COrluneMessageBase>& message) = 0;
};
