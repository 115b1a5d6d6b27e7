#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace orlune {

class TeacherScriptController;

// Turns one script command, named by its four-character code ("CLON",
// "isD " with its space, ...), into the script controller's operation.
// The answer is a bool, an int for "DISP", the text "Test" for a code it
// does not know, and nothing (an invalid variant, with an ERROR line) while
// there is no controller. Main thread only.
class TeacherScriptingCommands {
public:
    static QVariant performDefaultImplementation(TeacherScriptController* pController, const QString& strCode,
                                                 const std::optional<QString>& strArgument);
};

}  // namespace orlune
