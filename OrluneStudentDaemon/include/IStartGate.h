#pragma once

#include <functional>
#include <optional>
#include <string>

#include "machine/IConsoleUserSource.h"

// Whether the student application may be started for the console user now:
// not while the machine is shutting down, nor while the user's session is
// closing. Main thread.
class IStartGate {
public:
    virtual ~IStartGate() = default;
    // Why no copy is to be started for the user's session now; none when one
    // may be.
    virtual std::optional<std::string> WhyNotNow(const CConsoleUser& user) = 0;
    // Called on the main thread when a reason given before has gone (a
    // shutdown was called off). An empty handler stops the calls.
    virtual void SetReopenedHandler(std::function<void()> handler) = 0;
};
