#pragma once

#include <string>
#include <vector>

// Static file operations for a folder of one file per record. Apart from
// Backup_File, file-system errors (no permission, a file in the way, a full
// disk) are thrown (boost::filesystem::filesystem_error or
// std::system_error, whose text names the file and the system's reason) for
// the caller's catch-all handling.
//
// New files are written beside their target under a temporary name
// "<file>.tmp-XXXXXXXX" and renamed over it when complete, so that a reader
// (or the next start after a crash) sees either the old or the whole new
// file; Remove_Temporary_Files clears those a crash left behind.
class COrluneFileHelpers {
public:
    COrluneFileHelpers() = delete;

    // True when nothing exists at path; otherwise whether it was removed.
    static bool Delete_File(const std::string& path);
    // Delete_File(path + ".bak").
    static bool Delete_Backup_File(const std::string& path);
    // Makes path + ".bak" a copy of path, replacing an older copy at once;
    // true when the copy succeeded or there was nothing to copy. A failure
    // is logged and leaves the older copy.
    static bool Backup_File(const std::string& path);
    // Replaces the file at path with text. The new file is written and
    // flushed first; only then, with bBackup, does the old file become
    // path + ".bak", and the new file is renamed over path. Either rename is
    // all or nothing, and when the new file cannot be written or put in
    // place nothing has changed. The file and its backup are readable by the
    // owner only, whatever the old file allowed. Returns false when
    // only the backup failed (logged; the new file is in place).
    static bool Replace_File(const std::string& path, const std::string& text, bool bBackup);
    // Removes the folder's regular files named "<name><suffix>.tmp-XXXXXXXX"
    // (links and other files stay) and gives their paths.
    static void Remove_Temporary_Files(const std::string& folder, const std::string& suffix,
                                       std::vector<std::string>& removed);
    // Full paths of the folder's regular files (links followed, one level)
    // whose extension is byte for byte extension, skipping "._" companions;
    // false when folder is missing or not a folder.
    static bool Get_FilesList(const std::string& folder, const std::string& extension, std::vector<std::string>& files);
    // True when anything exists at path.
    static bool VerifyFolderExists(const std::string& path);
    // Creates the folder and its missing parents; false when it existed.
    static bool CreateFolder(const std::string& path);
};
