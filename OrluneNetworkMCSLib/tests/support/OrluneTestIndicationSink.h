#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "OrluneMCSIndicationEvents.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageType.h"

// An owner of the multipoint layer for tests: records every indication and
// lets a test wait for them. The action set with SetOnIndication runs inside
// the indication, on the reporting thread and without the recorder's lock,
// once the indication is recorded, so that what the action causes is
// recorded after it; it may call back into the provider.
class COrluneTestIndicationSink : public IOrluneMCSIndicationEvents {
public:
    using MessagePtr = std::shared_ptr<COrluneMessageBase>;
    using Indications = std::vector<MessagePtr>;

    bool OnIndicationEvent(const MessagePtr& message) override;

    void SetOnIndication(std::function<void(const MessagePtr&)> action);
    // What OnIndicationEvent answers; true at first.
    void SetResult(bool result);

    bool WaitFor(const std::function<bool(const Indications&)>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits until at least count indications of the type have arrived.
    bool WaitForCount(orlune::MessageType type, std::size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

    Indications Snapshot() const;
    std::size_t Count(orlune::MessageType type) const;
    // The types in order of arrival; network errors (203) left out unless
    // asked for, since a time-out may come at any moment.
    std::vector<int> Types(bool withNetworkErrors = false) const;

    static std::size_t CountOf(const Indications& indications, orlune::MessageType type);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    Indications m_vecIndications;
    std::function<void(const MessagePtr&)> m_onIndication;
    bool m_bResult = true;
};
