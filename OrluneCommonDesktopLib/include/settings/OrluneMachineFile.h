#pragma once

#include <string>

#include "settings/OrlunePlistDictionary.h"

// The machine-wide student preference file, a property-list dictionary:
// "StartupType" (integer 0-2), "NetworkSettings" (string),
// "AllowOpenEnrollment" (boolean), and whatever other keys it holds, which
// every writer keeps.
//
// Reading never fails: a missing file is an empty dictionary; a file that is
// not a property-list dictionary, or larger than any such file can sanely be,
// is an empty dictionary and a WARNING line. Writing replaces the file as a
// whole: a temporary file beside it is written, flushed to disk and renamed
// over it, so a reader (or a crash) sees the old file or the new one.
// Any thread; the class has no state of its own beyond the path prefix.
class COrluneMachineFile {
public:
    static constexpr const char* kMachineFilePath = "/etc/orlune/com.zelto.orlune-student.plist";
    static constexpr std::size_t kMaxFileSize = 1024 * 1024;

    // A folder put in front of the fixed path (empty in production).
    static void SetPathPrefix(const std::string& strPrefix);
    static std::string GetPath();

    static COrlunePlistDictionary Load(const std::string& strPath);
    // The bytes of a file, as Load reads them.
    static COrlunePlistDictionary Parse(const char* pData, std::size_t nSize, const std::string& strPath);
    // False (and an ERROR line) when the file could not be put in place.
    static bool Save(const std::string& strPath, const COrlunePlistDictionary& dict);
};
