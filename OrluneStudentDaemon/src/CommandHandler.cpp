#include "CommandHandler.h"

#include "OrluneLogger.h"

void CommandHandler::ProcessCommand(int nCommand, IPowerControl& power, const std::optional<CConsoleUser>& console) {
    switch (nCommand) {
        case 0:
            power.PowerOff();
            break;
        case 1:
            power.Reboot();
            break;
        case 2:
            if (console) {
                power.TerminateSession(console->strSessionId);
            } else {
                orlune::LogInfo("CommandHandler - log off with nobody at the console; nothing done.");
            }
            break;
        default:
            break;
    }
}
