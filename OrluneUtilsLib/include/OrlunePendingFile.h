#pragma once

#include <cstddef>
#include <string>

// A new file that takes the place of target only when it is complete. It is
// created beside target as "<target>.tmp-XXXXXXXX" (eight characters from
// A-Z and 0-9), which is the pattern IsTemporaryName recognises, so that one
// left by a crash can be found and removed. Until CommitAs has renamed it,
// the destructor removes it.
//
// Every failure throws std::system_error whose text names the operation and
// target and whose code is the system's error.
class COrlunePendingFile {
public:
    // Creates the file. It takes the permissions of an existing target, or
    // nNewMode (less the umask) when there is none.
    COrlunePendingFile(const std::string& target, unsigned int nNewMode);
    COrlunePendingFile(const COrlunePendingFile&) = delete;
    COrlunePendingFile& operator=(const COrlunePendingFile&) = delete;
    ~COrlunePendingFile();

    // Gives the file these permissions instead, whatever it took; not once
    // it is committed.
    void SetMode(unsigned int nMode);

    void Write(const std::string& text);
    void Write(const char* data, std::size_t size);
    // Writes everything to the disk and closes the file; it cannot be
    // written afterwards.
    void Flush();
    // Flushes when not done yet and renames the file over path (usually the
    // target), then flushes the folder so that the rename itself lasts.
    void CommitAs(const std::string& path);

    const std::string& Path() const { return m_strPath; }

    // Whether name (a file name without folder) is "<base>.tmp-XXXXXXXX"
    // with a non-empty base ending in suffix.
    static bool IsTemporaryName(const std::string& name, const std::string& suffix);
    // A free name "<target>.tmp-XXXXXXXX" is reserved by calling create
    // with candidates until it returns true; create returns false when the
    // name is taken and throws for any other failure.
    template <typename Create>
    static std::string ReserveName(const std::string& target, Create create);

private:
    static std::string CandidateName(const std::string& target);

    std::string m_strTarget;
    std::string m_strPath;
    int m_nFd = -1;
    bool m_bCommitted = false;
};

template <typename Create>
std::string COrlunePendingFile::ReserveName(const std::string& target, Create create) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = CandidateName(target);
        if (create(name)) {
            return name;
        }
    }
    return {};
}
