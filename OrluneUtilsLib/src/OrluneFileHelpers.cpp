#include "OrluneFileHelpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <boost/system/error_code.hpp>

#include <cerrno>
#include <memory>
#include <system_error>

#include "OrluneGuard.h"
#include "OrlunePendingFile.h"

namespace fs = boost::filesystem;

namespace {

constexpr unsigned int kOwnerOnly = 0600;

// The folder's regular files, once links are followed, with the extension
// (skipping "._" companions).
bool ListFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& entries) {
    entries.clear();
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
        entries.push_back(entryPath.string());
    }
    return true;
}

// Closes a descriptor when it goes.
class CDescriptor {
public:
    explicit CDescriptor(int fd) : m_nFd(fd) {}
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    ~CDescriptor() {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
    }
    int Get() const { return m_nFd; }

private:
    int m_nFd;
};

// A flushed copy of the file at path under a temporary name beside it, or
// nothing when there is no such file.
std::unique_ptr<COrlunePendingFile> CopyAside(const std::string& path) {
    const CDescriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0) {
        if (errno == ENOENT) {
            return nullptr;
        }
        throw std::system_error(errno, std::system_category(), "cannot read " + path);
    }
    auto spCopy = std::make_unique<COrlunePendingFile>(path, kOwnerOnly);
    char chunk[16384];
    while (true) {
        const ssize_t count = ::read(source.Get(), chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throw std::system_error(errno, std::system_category(), "cannot read " + path);
        }
        if (count == 0) {
            break;
        }
        spCopy->Write(chunk, static_cast<std::size_t>(count));
    }
    spCopy->Flush();
    return spCopy;
}

}  // namespace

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
    return ORLUNE_GUARDED(false, [&] {
        if (const auto spCopy = CopyAside(path)) {
            spCopy->CommitAs(path + ".bak");
        }
        return true;
    });
}

bool COrluneFileHelpers::Replace_File(const std::string& path, const std::string& text, bool bBackup) {
    COrlunePendingFile newFile(path, kOwnerOnly);
    newFile.SetMode(kOwnerOnly);
    newFile.Write(text);
    newFile.Flush();
    // The old file is copied aside before it is replaced, but becomes the
    // backup only once the new file is in place: a failed save leaves the
    // older backup.
    std::unique_ptr<COrlunePendingFile> spOldCopy;
    bool bBackedUp = !bBackup || ORLUNE_GUARDED(false, [&] {
        spOldCopy = CopyAside(path);
        // The backup holds what the file held: it is no more readable than
        // the file it stands in for.
        if (spOldCopy) {
            spOldCopy->SetMode(kOwnerOnly);
        }
        return true;
    });
    newFile.CommitAs(path);
    if (spOldCopy) {
        bBackedUp = ORLUNE_GUARDED(false, [&] {
            spOldCopy->CommitAs(path + ".bak");
            return true;
        });
    }
    return bBackedUp;
}

void COrluneFileHelpers::Remove_Temporary_Files(const std::string& folder, const std::string& suffix,
                                                std::vector<std::string>& removed) {
    removed.clear();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path& entryPath = entry.path();
        if (!COrlunePendingFile::IsTemporaryName(entryPath.filename().string(), suffix) ||
            !fs::is_regular_file(fs::symlink_status(entryPath))) {
            continue;
        }
        boost::system::error_code error;
        if (fs::remove(entryPath, error)) {
            removed.push_back(entryPath.string());
        }
    }
}

bool COrluneFileHelpers::Get_FilesList(const std::string& folder, const std::string& extension,
                                       std::vector<std::string>& files) {
    return ListFiles(folder, extension, files);
}

bool COrluneFileHelpers::VerifyFolderExists(const std::string& path) {
    return fs::exists(fs::status(path));
}

bool COrluneFileHelpers::CreateFolder(const std::string& path) {
    return fs::create_directories(path);
}
