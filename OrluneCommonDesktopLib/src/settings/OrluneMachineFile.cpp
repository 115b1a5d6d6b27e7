#include "settings/OrluneMachineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "OrluneGuard.h"
#include "settings/OrluneBinaryPlistBounds.h"
#include "OrluneLogger.h"
#include "logging/OrluneSystemLog.h"

namespace {

std::mutex g_prefixLock;
std::string g_strPrefix;

class CFileDescriptor {
public:
    explicit CFileDescriptor(int nFd) : m_nFd(nFd) {}
    ~CFileDescriptor() {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_nFd; }
    // Closes now, reporting whether the close went well.
    bool Close() {
        const int nFd = m_nFd;
        m_nFd = -1;
        return nFd < 0 || ::close(nFd) == 0;
    }

private:
    int m_nFd;
};

bool WriteAll(int nFd, const std::string& strData) {
    std::size_t nDone = 0;
    while (nDone < strData.size()) {
        const ssize_t nWritten = ::write(nFd, strData.data() + nDone, strData.size() - nDone);
        if (nWritten < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        nDone += static_cast<std::size_t>(nWritten);
    }
    return true;
}

}  // namespace

void COrluneMachineFile::SetPathPrefix(const std::string& strPrefix) {
    std::lock_guard<std::mutex> lock(g_prefixLock);
    g_strPrefix = strPrefix;
}

std::string COrluneMachineFile::GetPath() {
    std::lock_guard<std::mutex> lock(g_prefixLock);
    return g_strPrefix + kMachineFilePath;
}

COrlunePlistDictionary COrluneMachineFile::Load(const std::string& strPath) {
    std::string strProblem;
    return Load(strPath, strProblem);
}

COrlunePlistDictionary COrluneMachineFile::Load(const std::string& strPath, std::string& strProblem) {
    strProblem.clear();
    return ORLUNE_GUARDED(COrlunePlistDictionary(), [&] {
        // Opening a FIFO for reading waits for a writer; without blocking it
        // opens at once and is then refused with anything else that is not a
        // regular file.
        CFileDescriptor file(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (file.Get() < 0) {
            if (errno != ENOENT) {
                strProblem = std::string("it cannot be opened: ") + std::strerror(errno);
                orlune::LogWarning("COrluneMachineFile::Load - cannot read " + strPath + ": " + std::strerror(errno));
            }
            return COrlunePlistDictionary();
        }
        struct stat st {};
        if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            strProblem = "it is not a regular file";
            orlune::LogWarning("COrluneMachineFile::Load - " + strPath + " is not a regular file; using no settings.");
            return COrlunePlistDictionary();
        }
        // One byte more than allowed tells a too large file from a full one.
        std::vector<char> vecData(kMaxFileSize + 1);
        std::size_t nSize = 0;
        while (nSize < vecData.size()) {
            const ssize_t nRead = ::read(file.Get(), vecData.data() + nSize, vecData.size() - nSize);
            if (nRead < 0 && errno == EINTR) {
                continue;
            }
            if (nRead < 0) {
                strProblem = std::string("it cannot be read: ") + std::strerror(errno);
                orlune::LogWarning("COrluneMachineFile::Load - cannot read " + strPath + ": " + std::strerror(errno));
                return COrlunePlistDictionary();
            }
            if (nRead == 0) {
                break;
            }
            nSize += static_cast<std::size_t>(nRead);
        }
        return Parse(vecData.data(), nSize, strPath, strProblem);
    });
}

COrlunePlistDictionary COrluneMachineFile::Parse(const char* pData, std::size_t nSize, const std::string& strPath) {
    std::string strProblem;
    return Parse(pData, nSize, strPath, strProblem);
}

COrlunePlistDictionary COrluneMachineFile::Parse(const char* pData, std::size_t nSize, const std::string& strPath,
                                                 std::string& strProblem) {
    strProblem.clear();
    return ORLUNE_GUARDED(COrlunePlistDictionary(), [&] {
        if (nSize > kMaxFileSize) {
            strProblem = "it is larger than " + std::to_string(kMaxFileSize / 1024) + " KiB";
            orlune::LogWarning("COrluneMachineFile::Load - " + strPath + " is too large; using no settings.");
            return COrlunePlistDictionary();
        }
        bool bTooDeep = false;
        auto dict = COrlunePlistDictionary::FromBytes(pData, nSize, bTooDeep);
        if (!dict && bTooDeep) {
            const std::string strBound = std::to_string(COrluneBinaryPlistBounds::kMaxDepth);
            strProblem =
                "it is nested deeper than the reader accepts (" + strBound + " containers, one within another)";
            orlune::LogWarning("COrluneMachineFile::Load - " + strPath + " is nested deeper than " + strBound +
                               " containers; using no settings.");
            return COrlunePlistDictionary();
        }
        if (!dict) {
            strProblem = "it is not a property-list dictionary, in XML or binary form";
            orlune::LogWarning("COrluneMachineFile::Load - " + strPath +
                               " is not a property-list dictionary; using no settings.");
            return COrlunePlistDictionary();
        }
        return std::move(*dict);
    });
}

std::optional<int> COrluneMachineFile::StartupTypeOf(const COrlunePlistDictionary& dict) {
    const auto nType = dict.GetInteger(kStartupType);
    if (!nType || *nType < 0 || *nType > 2) {
        return std::nullopt;
    }
    return static_cast<int>(*nType);
}

bool COrluneMachineFile::RemoteInputEnabledOf(const COrlunePlistDictionary& dict) {
    return dict.GetBool(kRemoteInputEnabled).value_or(false);
}

std::optional<bool> COrluneMachineFile::AllowOpenEnrollmentOf(const COrlunePlistDictionary& dict) {
    if (const auto bValue = dict.GetBool(kAllowOpenEnrollment)) {
        return bValue;
    }
    // Administrators write it as a number too, and the student application
    // has always honoured that.
    if (const auto nValue = dict.GetInteger(kAllowOpenEnrollment)) {
        return *nValue != 0;
    }
    return std::nullopt;
}

std::optional<std::string> COrluneMachineFile::NetworkSettingsOf(const COrlunePlistDictionary& dict) {
    return dict.GetString(kNetworkSettings);
}

std::string COrluneMachineFile::ValueProblem(const COrlunePlistDictionary& dict, const std::string& strKey) {
    if (!dict.Has(strKey)) {
        return {};
    }
    if (strKey == kStartupType) {
        return StartupTypeOf(dict) ? std::string() : strKey + " holds no integer from 0 to 2";
    }
    if (strKey == kAllowOpenEnrollment) {
        return AllowOpenEnrollmentOf(dict) ? std::string() : strKey + " holds neither true nor false nor an integer";
    }
    if (strKey == kNetworkSettings) {
        return NetworkSettingsOf(dict) ? std::string() : strKey + " holds no string";
    }
    return {};
}

bool COrluneMachineFile::MayReplace(const std::string& strPath, std::string& strSaid) {
    strSaid.clear();
    return ORLUNE_GUARDED(false, [&] {
        struct stat st {};
        // Nothing there, or nothing that can be looked at: the write itself
        // says what goes wrong.
        if (::lstat(strPath.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
            return true;
        }
        strSaid = "The machine settings file ";
        strSaid += strPath;
        if (S_ISLNK(st.st_mode)) {
            std::error_code ec;
            const std::filesystem::path target = std::filesystem::read_symlink(strPath, ec);
            strSaid += " is a symbolic link";
            if (!ec) {
                strSaid += " to ";
                strSaid += target.string();
            }
            strSaid +=
                ", so the file is kept elsewhere: the link and the file it leads to are left as they are and these "
                "settings are not written. Change them in that file, or put a regular file in place of the link.";
        } else {
            strSaid += " is not a regular file (";
            strSaid += S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a FIFO" : "a socket or device";
            strSaid +=
                "): it is left as it is and these settings are not written. Remove it, or put a regular file "
                "in its place.";
        }
        orlune::LogWarning("COrluneMachineFile - " + strSaid);
        orlune::WriteSystemLog(strSaid);
        return false;
    });
}

bool COrluneMachineFile::Save(const std::string& strPath, const COrlunePlistDictionary& dict) {
    return ORLUNE_GUARDED(false, [&] {
        const std::string strXml = dict.ToXml();
        if (strXml.empty()) {
            orlune::LogError("COrluneMachineFile::Save - cannot encode the settings for " + strPath + ".");
            return false;
        }
        const std::filesystem::path path(strPath);
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        // Built by appending: g++ 12 at -O2 misreads a literal prefixed to a temporary as an overlapping copy.
        std::string strLeaf(1, '.');
        strLeaf += path.filename().string();
        strLeaf += ".XXXXXX";
        std::string strTemp = (folder / strLeaf).string();
        CFileDescriptor file(::mkostemp(strTemp.data(), O_CLOEXEC));
        if (file.Get() < 0) {
            orlune::LogError("COrluneMachineFile::Save - cannot write " + strPath + ": " + std::strerror(errno));
            return false;
        }
        const bool bWritten =
            ::fchmod(file.Get(), 0644) == 0 && WriteAll(file.Get(), strXml) && ::fsync(file.Get()) == 0 && file.Close();
        if (!bWritten || ::rename(strTemp.c_str(), strPath.c_str()) != 0) {
            const int nError = errno;
            ::unlink(strTemp.c_str());
            orlune::LogError("COrluneMachineFile::Save - cannot write " + strPath + ": " + std::strerror(nError));
            return false;
        }
        // The rename itself reaches the disk with the folder.
        CFileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.Get() >= 0) {
            ::fsync(dir.Get());
        }
        return true;
    });
}
