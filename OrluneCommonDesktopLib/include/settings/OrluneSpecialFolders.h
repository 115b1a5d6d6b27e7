#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace orlune {

// The error of a folder that cannot be found: category
// "SpecialFolderErrorDomain", code 1 "Path not found".
const std::error_category& SpecialFolderErrorCategory();
enum class SpecialFolderError { NoError = 0, PathNotFound = 1 };
std::error_code MakeSpecialFolderError(SpecialFolderError eError);

// Where the teacher keeps its classroom files. Class operations only; any
// thread. The user's data folder is the one orlune::GetClassroomFolder()
// builds on ($XDG_DATA_HOME, else ~/.local/share); the machine's data folder
// is a setting ("/var/lib" in production). Below either, the classroom
// folder is "Zelto/Orlune/Settings/Classrooms". A failure leaves no path and
// the reason in error; the get... operations also log it.
class OrluneSpecialFolders {
public:
    enum Domain { UserDomain = 1, LocalDomain = 2 };

    static void SetLocalMachineDataFolder(const std::string& strFolder);

    static std::optional<std::string> getOrluneCurrentUserClassroomSettingsPath(bool bCreate, std::error_code& error);
    static std::optional<std::string> getOrluneLocalMachineClassroomSettingsPath(bool bCreate, std::error_code& error);
    static std::optional<std::string> getCurrentUserApplicationSupportDirectory(std::error_code& error);
    static std::optional<std::string> getLocalMachineApplicationSupportDirectory(std::error_code& error);
    // Where the user's preference files go: $XDG_CONFIG_HOME when it is an
    // absolute path, else ~/.config, else ".config" (no home folder). Not
    // made, and not logged.
    static std::string getCurrentUserConfigDirectory();

    static std::optional<std::string> findOrluneClassroomSettingsPathInDomain(int nDomain, bool bCreate,
                                                                              std::error_code& error);
    static std::optional<std::string> findApplicationSupportPathInDomain(int nDomain, std::error_code& error);
    // "<base>/<append>" when it is a folder; else, when asked, made with its
    // parents. Missing and not to be made: no path and no error.
    static std::optional<std::string> appendPath(const std::string& strBase, const std::string& strAppend, bool bCreate,
                                                 std::error_code& error);
};

}  // namespace orlune
