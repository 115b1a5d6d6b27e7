#include "OptionsTexts.h"

#include <cstring>
#include <utility>

QString OptionsText(const char* szKey) {
    static const std::pair<const char*, const char*> kTexts[] = {
        {"PaneTitle", "Student Options"},
        {"ID_startup_type", "How should the student application start?"},
        {"ID_before_login", "Start before login"},
        {"ID_cannot_exit", "The application starts at every login, and again if it ends; students cannot quit it."},
        {"ID_at_login", "Start at login"},
        {"ID_can_exit", "The application starts when a student logs in; students can quit it."},
        {"ID_manually", "Start manually"},
        {"ID_can_start_exit", "Students start and quit the application themselves."},
        {"ID_can_attend_OE", "Students may choose and join classrooms on their own (open enrollment)"},
        {"ID_OPTIONS_NOT_SAVED", "The options could not be saved. The installation goes on with the defaults."},
    };
    for (const auto& [szName, szText] : kTexts) {
        if (szKey != nullptr && std::strcmp(szKey, szName) == 0) {
            return QString::fromUtf8(szText);
        }
    }
    return {};
}
