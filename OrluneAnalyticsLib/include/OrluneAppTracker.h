#pragma once

#include <cstdint>
#include <memory>

#include "IBaseDataRequest.h"
#include "OrluneAppTrackerSettings.h"
#include "OrluneTypes.h"

class CAppTrackerImpl;
class CAppTrackerDoneSignal;

// An event label equal to this (the empty text) means the event has none.
inline const orlune::q_string UNSPECIFIED_EVENT_LABEL;

// The one object through which a core records its application's usage.
//
// Contract:
// - Made once per core manager with the application's data provider, which
//   it holds weakly. Only when the provider reports analytics enabled at
//   construction does it build the hit sender; without one, nothing is ever
//   sent.
// - A hit is skipped (true) whenever the provider reports analytics
//   disabled; otherwise it is handed to the sender and true comes back at
//   once; the request's outcome never reaches the caller. False only when
//   there is no sender or something threw.
// - Deleting the tracker waits for the requests still in flight, at most
//   the settings' shutdown wait.
// - No lock of its own: hits may come from several threads at once.
// - No exception leaves any operation.
class CAppTracker {
public:
    explicit CAppTracker(const std::shared_ptr<IBaseDataRequest>& spDataRequest, CAppTrackerSettings settings = {});
    virtual ~CAppTracker();

    CAppTracker(const CAppTracker&) = delete;
    CAppTracker& operator=(const CAppTracker&) = delete;

    // Asks the provider anew on every call; false when it is gone.
    bool AreAnalyticsEnabled() const;
    bool RecordHitEvent(const orlune::q_string& category, const orlune::q_string& action, const orlune::q_string& label,
                        std::uint32_t value);
    bool RecordHitScreenview(const orlune::q_string& screenName);

private:
    void InitAnalytics();

    std::shared_ptr<CAppTrackerImpl> m_spTrackerImpl;
    std::shared_ptr<CAppTrackerDoneSignal> m_spDone;
    std::weak_ptr<IBaseDataRequest> m_wpDataRequest;
    CAppTrackerSettings m_settings;
};
