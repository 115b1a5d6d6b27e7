#pragma once

#include <string>

#include "OrluneLogger.h"

// The log texts of the classroom connector, whose work is spread over
// several sources: every line names the class, then the operation.
namespace orlune::connector {

inline constexpr const char* kClass = "COrluneTeacherClassConnectorManager::";

// ERROR "<class>::<operation> - <reason>" for a request that was refused.
inline void LogRefusal(const char* operation, const char* reason) {
    orlune::LogError(std::string(kClass) + operation + " - " + reason);
}

}  // namespace orlune::connector
