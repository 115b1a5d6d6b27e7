#pragma once

#include <string>
#include <vector>

// Static file operations for a folder of one file per record. Apart from
// Backup_File's copy, file-system errors (no permission, a file in the way)
// are thrown as boost::filesystem::filesystem_error for the caller's
// catch-all handling.
class COrluneFileHelpers {
public:
    COrluneFileHelpers() = delete;

    // True when nothing exists at path; otherwise whether it was removed.
    static bool Delete_File(const std::string& path);
    // Delete_File(path + ".bak").
    static bool Delete_Backup_File(const std::string& path);
    // Copies path to path + ".bak", replacing an older copy; true when the
    // copy succeeded or there was nothing to copy.
    static bool Backup_File(const std::string& path);
    // Full paths of the folder's regular files (links followed, one level)
    // whose extension is byte for byte extension, skipping "._" companions;
    // false when folder is missing or not a folder.
    static bool Get_FilesList(const std::string& folder, const std::string& extension, std::vector<std::string>& files);
    // True when anything exists at path.
    static bool VerifyFolderExists(const std::string& path);
    // Creates the folder and its missing parents; false when it existed.
    static bool CreateFolder(const std::string& path);
};
