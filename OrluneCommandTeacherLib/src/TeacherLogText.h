#pragma once

#include <string>

#include "OrluneTypes.h"

namespace orlune::teacher {

// The prefix of the controller's log lines.
inline constexpr const char* kControllerClass = "CTeacherController::";

// A log line of the controller about one operation.
inline std::string ControllerText(const char* operation, const char* reason) {
    return std::string(kControllerClass) + operation + " - " + reason;
}

// Text from the students' computers as it may go into a log line: at most
// orlune::limits::kLoggedTextUnits UTF-16 units of it (then "..."), as
// UTF-8, with control characters and backslashes escaped as \xHH so that no
// name can forge or break a line.
std::string ForLog(const orlune::q_string& text);
// The same for 8-bit text (a classroom code, a machine id).
std::string ForLog(const std::string& text);

}  // namespace orlune::teacher
