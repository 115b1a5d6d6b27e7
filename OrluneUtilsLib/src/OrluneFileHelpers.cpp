#include "OrluneFileHelpers.h"

#include <boost/filesystem.hpp>
#include <boost/system/error_code.hpp>

namespace fs = boost::filesystem;

bool COrluneFileHelpers::Delete_File(const std::string& path) {
    if (!fs::exists(fs::status(path))) {
        return true;
    }
    return fs::remove(path);
}

bool COrluneFileHelpers::Delete_Backup_File(const std::string& path) {
    return Delete_File(path + ".bak");
}

bool COrluneFileHelpers::Backup_File(const std::string& path) {
    boost::system::error_code error;
    if (fs::exists(fs::status(path))) {
        fs::copy_file(path, path + ".bak", fs::copy_options::overwrite_existing, error);
    }
    return !error;
}

bool COrluneFileHelpers::Get_FilesList(const std::string& folder, const std::string& extension,
                                       std::vector<std::string>& files) {
    files.clear();
    const fs::file_status folderStatus = fs::status(folder);
    if (!fs::exists(folderStatus) || !fs::is_directory(folderStatus)) {
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path& entryPath = entry.path();
        if (!fs::is_regular_file(fs::status(entryPath))) {
            continue;
        }
        if (entryPath.extension().string() != extension) {
            continue;
        }
        // Resource-fork companions some volumes create beside each file.
        if (entryPath.filename().string().rfind("._", 0) == 0) {
            continue;
        }
        files.push_back(entryPath.string());
    }
    return true;
}

bool COrluneFileHelpers::VerifyFolderExists(const std::string& path) {
    return fs::exists(fs::status(path));
}

bool COrluneFileHelpers::CreateFolder(const std::string& path) {
    return fs::create_directories(path);
}
