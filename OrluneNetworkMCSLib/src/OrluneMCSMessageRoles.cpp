#include "OrluneMCSMessageRoles.h"

#include <string>

#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"

namespace orlune {

bool IsMCSMessageForRole(MessageType type, bool topProvider) {
    // The message catalogue says which side takes each message.
    return (MCSSideOf(type) & (topProvider ? eMCSSideTop : eMCSSideLower)) != 0;
}

bool IsLocalEventType(MessageType type) {
    // The catalogue numbers every local event from its first one on, so an
    // event added later, and any number of that range no row names yet, is
    // one as well.
    return type >= eEventGlobal;
}

bool CheckMCSMessageRole(MessageType type, bool topProvider, const char* operation) {
    if (IsMCSMessageForRole(type, topProvider)) {
        return true;
    }
    ORLUNE_LOG_LIMITED(eWarning, std::string(operation) + " - message type " +
                                     std::to_string(static_cast<unsigned>(type)) + " is not taken by a " +
                                     (topProvider ? "top provider" : "lower node") + ", dropped.");
    return false;
}

}  // namespace orlune
