#pragma once

#include <atomic>
#include <memory>

#include "OrluneMCSIndicationEvents.h"

// The indication sink of one classroom connection's MCS node: hands every
// indication to the owner until Detach, after which whatever the released
// node still reports (a late close, an error of a link already given up) is
// dropped instead of reaching the owner's next connection. The owner is
// held weakly.
class COrluneIndicationRelay : public IOrluneMCSIndicationEvents {
public:
    explicit COrluneIndicationRelay(const std::weak_ptr<IOrluneMCSIndicationEvents>& owner) : m_wpOwner(owner) {}

    void Detach() { m_bDetached.store(true); }

    bool OnIndicationEvent(const std::shared_ptr<COrluneMessageBase>& message) override {
        if (m_bDetached.load()) {
            return false;
        }
        const auto owner = m_wpOwner.lock();
        return owner && owner->OnIndicationEvent(message);
    }

private:
    const std::weak_ptr<IOrluneMCSIndicationEvents> m_wpOwner;
    std::atomic<bool> m_bDetached{false};
};
