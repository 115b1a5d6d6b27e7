#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>

#include "IOrluneGlobalEvents.h"

// Stands between one side engine and its owner: hands on only the message
// types that engine produces and drops the rest with a WARNING, so that a
// peer of a side channel cannot pass anything else (a dismissal, a command,
// a start of another engine) off as the classroom connection's. A global
// event, where its type is allowed, passes only with one of the engine's own
// codes (by default a demo sender's start report, code 2). The owner is held
// weakly; the owner keeps the filter as long as the engine.
class COrluneEngineEventFilter : public IOrluneGlobalEvents {
public:
    // The code of the global event that reports a demo sender listening.
    static constexpr std::uint32_t kSenderListening = 2;

    COrluneEngineEventFilter(const std::weak_ptr<IOrluneGlobalEvents>& owner, std::string engineName,
                             std::initializer_list<std::uint32_t> allowedTypes,
                             std::initializer_list<std::uint32_t> globalCodes = {kSenderListening});

    bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) override;

private:
    const std::weak_ptr<IOrluneGlobalEvents> m_wpOwner;
    const std::string m_strEngineName;
    const std::set<std::uint32_t> m_setAllowed;
    const std::set<std::uint32_t> m_setGlobalCodes;
};
