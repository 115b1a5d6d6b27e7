#pragma once

#include <string>
#include <vector>

#include "OrluneCommonDesktopLimits.h"

// A writer of the machine file replaces it with what it read of it and its
// own values: what it could not read would be lost. So before that, when the
// file there cannot be read, or a key the writer sets holds a value its key
// does not take, the file is copied beside itself as "<file>.unreadable"
// (".unreadable.1", ".unreadable.2", ... when that name is taken; no new copy
// when one of them holds the same bytes already), with its permissions, and
// the system log and a WARNING line say so. A value of a key the writer does
// not set stays in the file as it is, and needs no copy.
// Any thread; no state. Callers hold the machine file's lock.
class COrluneUnreadableMachineFile {
public:
    static constexpr const char* kSuffix = ".unreadable";

    // strSaid gets the line said, "" when the file was absent or could be
    // read. False (the line says why, also as an ERROR) when the file had to
    // be kept and could not be: the caller must then not replace it.
    static bool KeepBeforeReplacing(const std::string& strPath, const std::vector<std::string>& vecReplacedKeys,
                                    std::string& strSaid);
};
