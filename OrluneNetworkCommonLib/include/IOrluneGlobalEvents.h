#pragma once

#include <memory>

class COrluneMessageBase;

// The sink of a transport engine: receives what the engine hands on (pictures,
// requests, errors), on the engine's queue thread.
class IOrluneGlobalEvents {
public:
    virtual ~IOrluneGlobalEvents() = default;
    virtual bool OnGlobalEventReceived(const std::shared_ptr<COrluneMessageBase>& message) = 0;
};
