#pragma once

#include <optional>
#include <string>

#include "OrluneCommonDesktopLimits.h"
#include "settings/OrlunePlistDictionary.h"

// The machine-wide student preference file, a property-list dictionary:
// "StartupType" (integer 0-2), "NetworkSettings" (string),
// "AllowOpenEnrollment" (boolean, or an integer), and whatever other keys it holds, which
// every writer keeps.
//
// Reading never fails: a missing file is an empty dictionary; a file that is
// not a property-list dictionary (XML or binary), larger than any such file
// can sanely be, or not a regular file (a FIFO is never waited on), is an
// empty dictionary and a WARNING line. A symbolic link is read through. Writing replaces the file as a
// whole: a temporary file beside it is written, flushed to disk and renamed
// over it, so a reader (or a crash) sees the old file or the new one.
// Any thread; the class has no state of its own beyond the path prefix.
class COrluneMachineFile {
public:
    static constexpr const char* kMachineFilePath = "/etc/orlune/com.zelto.orlune-student.plist";
    static constexpr std::size_t kMaxFileSize = orlune::limits::kMachineFileBytes;
    // The keys the programs read, and the values each takes.
    static constexpr const char* kStartupType = "StartupType";                  // integer 0-2
    static constexpr const char* kAllowOpenEnrollment = "AllowOpenEnrollment";  // true, false or an integer
    static constexpr const char* kNetworkSettings = "NetworkSettings";          // string
    static constexpr const char* kRemoteInputEnabled = "RemoteInputEnabled";    // true or false

    // A folder put in front of the fixed path (empty in production).
    static void SetPathPrefix(const std::string& strPrefix);
    static std::string GetPath();

    static COrlunePlistDictionary Load(const std::string& strPath);
    // The same; strProblem says why a file that is there could not be read
    // ("it is not a property-list dictionary, ..."), "" when it was read or
    // is absent.
    static COrlunePlistDictionary Load(const std::string& strPath, std::string& strProblem);
    // The bytes of a file, as Load reads them.
    static COrlunePlistDictionary Parse(const char* pData, std::size_t nSize, const std::string& strPath);
    static COrlunePlistDictionary Parse(const char* pData, std::size_t nSize, const std::string& strPath,
                                        std::string& strProblem);
    // The one reader of the three keys, for every program: each key's value
    // in a form that key takes, none when the key is absent or holds none.
    // "StartupType": an integer from 0 to 2. "AllowOpenEnrollment": true or
    // false, or an integer (0 is off, any other on). "NetworkSettings": a
    // string.
    static std::optional<int> StartupTypeOf(const COrlunePlistDictionary& dict);
    static std::optional<bool> AllowOpenEnrollmentOf(const COrlunePlistDictionary& dict);
    static std::optional<std::string> NetworkSettingsOf(const COrlunePlistDictionary& dict);
    // Whether the teacher's remote keyboard and mouse input is carried out:
    // only when "RemoteInputEnabled" is true (the input is not authenticated;
    // any other value, or none, keeps it off).
    static bool RemoteInputEnabledOf(const COrlunePlistDictionary& dict);
    // Why the value of one of the three keys above is none that key takes
    // ("StartupType holds no integer from 0 to 2"); "" when it is one, when
    // the key is absent, and for any other key.
    static std::string ValueProblem(const COrlunePlistDictionary& dict, const std::string& strKey);
    // Whether a writer of the machine file may put a new file at strPath:
    // yes when nothing is there or a regular file is. A symbolic link says
    // that the file is kept elsewhere, by whoever put the link there (the
    // folder is root's): the link and its target are left as they are, as is
    // a FIFO, a socket, a device or a folder. strSaid then says so and what
    // to do instead (also as a WARNING line and in the system log).
    static bool MayReplace(const std::string& strPath, std::string& strSaid);
    // False (and an ERROR line) when the file could not be put in place.
    static bool Save(const std::string& strPath, const COrlunePlistDictionary& dict);
};
