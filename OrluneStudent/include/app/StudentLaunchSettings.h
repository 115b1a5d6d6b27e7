#pragma once

#include <cstdint>
#include <string>

namespace orlune {

// What the student application decides at launch from its two preference
// files: the user's own preferences, repaired so that the core always reads
// sane numbers, and the machine file the administrator's helper writes.
//
// The administrator's policy keys ("AllowOpenEnrollment", "StartupType")
// are read from the machine file only: a value the user writes into their
// own preferences must not lift them. Any thread.
class CStudentLaunchSettings {
public:
    static constexpr std::uint64_t kDefaultLoggingLevel = 2;
    static constexpr std::uint64_t kMaxLoggingLevel = 4;

    // "LoggingLevel" (0-4, default 2) and the three ports (1-65535): a key
    // that is missing, not an integer or out of range gets its default; a
    // value in range is left alone. The file is written only when something
    // was repaired. False when it could not be written.
    static bool RepairPreferences(const std::string& strUserPath);

    // "AllowOpenEnrollment" of the machine file, as every program reads it
    // (COrluneMachineFile::AllowOpenEnrollmentOf); false when it is missing
    // or holds no form the key takes.
    static bool AllowOpenEnrollment(const std::string& strMachinePath);
    // "StartupType" of the machine file, read now; 0 when it is missing or
    // not an integer.
    static std::int64_t StartupType(const std::string& strMachinePath);
    // The repaired "LoggingLevel" of the user's preferences.
    static std::uint64_t LoggingLevel(const std::string& strUserPath);
};

}  // namespace orlune
