#pragma once

#include <memory>

#include "IOrluneGlobalEvents.h"
#include "OrluneBaseQueue.h"
#include "OrluneMCSIndicationEvents.h"
#include "OrluneMessageBase.h"

// The door through which the classroom connector's MCS node and side
// engines reach its queue. They hold it weakly and, while they call it,
// keep only this door and the queue alive, never the connector: the
// connector's last owner then always releases it on its own thread, where
// its destructor joins the queue and the engines, and no thread of the
// connector's is left running behind that owner. Once the connector has
// stopped the queue, whatever still arrives is dropped.
class COrluneConnectorInbox : public IOrluneMCSIndicationEvents, public IOrluneGlobalEvents {
public:
    using Queue = COrluneBaseQueue<COrluneMessageBase>;

    explicit COrluneConnectorInbox(const std::shared_ptr<Queue>& queue) : m_spQueue(queue) {}

    bool OnIndicationEvent(const std::shared_ptr<COrluneMessageBase>& message) override { return Add(message); }
    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) override { return Add(message); }

private:
    bool Add(const std::shared_ptr<COrluneMessageBase>& message) { return m_spQueue && m_spQueue->AddMessage(message); }

    const std::shared_ptr<Queue> m_spQueue;
};
