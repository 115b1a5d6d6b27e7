#include "OrluneEngineEventFilter.h"

#include "OrluneEventGlobal.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"

COrluneEngineEventFilter::COrluneEngineEventFilter(const std::weak_ptr<IOrluneGlobalEvents>& owner,
                                                   std::string engineName,
                                                   std::initializer_list<std::uint32_t> allowedTypes,
                                                   std::initializer_list<std::uint32_t> globalCodes)
    : m_wpOwner(owner),
      m_strEngineName(std::move(engineName)),
      m_setAllowed(allowedTypes),
      m_setGlobalCodes(globalCodes) {}

bool COrluneEngineEventFilter::OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        if (!message) {
            return false;
        }
        const auto type = static_cast<std::uint32_t>(message->GetMsgType());
        bool allowed = m_setAllowed.count(type) != 0;
        if (allowed && type == orlune::eEventGlobal) {
            const auto event = std::dynamic_pointer_cast<COrluneEventGlobal>(message);
            allowed = event && m_setGlobalCodes.count(event->nType) != 0;
        }
        if (!allowed) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneEngineEventFilter::OnGlobalEventReceived - message of type " +
                                                     std::to_string(type) + " from the " + m_strEngineName +
                                                     " dropped.");
            return false;
        }
        const auto owner = m_wpOwner.lock();
        return owner && owner->OnGlobalEventReceived(message);
    });
}
