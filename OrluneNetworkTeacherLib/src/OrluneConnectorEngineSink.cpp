#include "OrluneConnectorEngineSink.h"

#include "OrluneGuard.h"
#include "OrluneTeacherClassConnectorManager.h"

COrluneConnectorEngineSink::COrluneConnectorEngineSink(
    const std::shared_ptr<COrluneTeacherClassConnectorManager>& connector)
    : m_wpConnector(connector) {}

bool COrluneConnectorEngineSink::OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (IsRetired()) {
            return false;
        }
        const auto connector = m_wpConnector.lock();
        return connector && connector->OnEngineEvent(*this, message);
    });
}
