#pragma once

#include <atomic>
#include <memory>

#include "IOrluneGlobalEvents.h"

class COrluneTeacherClassConnectorManager;

// What the classroom connector advises to one engine: it forwards the
// engine's events to the connector until the connector takes the engine out
// (Retire, under the connector's mutex); from then on they are dropped, so
// nothing of a stopped engine reaches the controller after what its stop
// reported. Owned by the connector; the engine holds it weakly.
class COrluneConnectorEngineSink : public IOrluneGlobalEvents {
public:
    explicit COrluneConnectorEngineSink(const std::shared_ptr<COrluneTeacherClassConnectorManager>& connector);

    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) override;

    void Retire() { m_bRetired.store(true); }
    bool IsRetired() const { return m_bRetired.load(); }

private:
    std::weak_ptr<COrluneTeacherClassConnectorManager> m_wpConnector;
    std::atomic<bool> m_bRetired{false};
};
