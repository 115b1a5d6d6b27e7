#include "OptionsTexts.h"

#include <cstring>
#include <utility>

#include "settings/OrluneStartupTypeTexts.h"

QString OptionsText(const char* szKey) {
    namespace startup = orlune::startup_type_texts;
    static const std::pair<const char*, const char*> kTexts[] = {
        {"PaneTitle", "Student Options"},
        {"ID_startup_type", "How should the student application start?"},
        {"ID_always_running", startup::kAlwaysLabel},
        {"ID_cannot_exit", startup::kAlwaysText},
        {"ID_at_login", startup::kAtLoginLabel},
        {"ID_can_exit", startup::kAtLoginText},
        {"ID_manually", startup::kManualLabel},
        {"ID_can_start_exit", startup::kManualText},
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
