#pragma once

#include <cstdint>

#include "OrluneTypes.h"

// Usage events of an application, offered by its core's manager beside the
// manager's own interface (reached by a cross-cast). The event is queued;
// whether it is sent depends on the application's analytics setting.
class IBaseAnalytics {
public:
    virtual ~IBaseAnalytics() = default;

    virtual bool RecordHitEvent(const orlune::q_string& strCategory, const orlune::q_string& strAction,
                                const orlune::q_string& strLabel, std::uint32_t nValue) const = 0;
};
