#pragma once

#include <optional>

#include "machine/IConsoleUserSource.h"
#include "IPowerControl.h"

// The power commands: 0 shut down, 1 restart, 2 log off (ends the console
// user's session; nothing while nobody is at the console); any other value
// does nothing. Main thread.
class CommandHandler {
public:
    static void ProcessCommand(int nCommand, IPowerControl& power, const std::optional<CConsoleUser>& console);
};
