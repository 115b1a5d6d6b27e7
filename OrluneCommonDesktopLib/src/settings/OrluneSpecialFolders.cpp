#include "settings/OrluneSpecialFolders.h"

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "OrluneClassroomFolder.h"
#include "OrluneGuard.h"
#include "logging/OrluneLogHelpers.h"

namespace orlune {

namespace {

constexpr const char* kClassroomsBelowData = "Zelto/Orlune/Settings/Classrooms";

class CSpecialFolderCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "SpecialFolderErrorDomain"; }
    std::string message(int nCode) const override { return nCode == 0 ? "No error" : "Path not found"; }
};

std::mutex g_localLock;
std::string g_strLocalData = "/var/lib";

std::optional<std::string> Logged(std::optional<std::string> path, const std::error_code& error,
                                  const char* szContext) {
    if (!path && error) {
        orlune_utils::LogNSError(error, szContext);
    }
    return path;
}

}  // namespace

std::string OrluneSpecialFolders::getCurrentUserConfigDirectory() {
    if (const char* pConfig = std::getenv("XDG_CONFIG_HOME"); pConfig != nullptr && pConfig[0] == '/') {
        return pConfig;
    }
    if (const char* pHome = std::getenv("HOME"); pHome != nullptr && pHome[0] != '\0') {
        return std::string(pHome) + "/.config";
    }
    return ".config";
}

const std::error_category& SpecialFolderErrorCategory() {
    static const CSpecialFolderCategory category;
    return category;
}

std::error_code MakeSpecialFolderError(SpecialFolderError eError) {
    return {static_cast<int>(eError), SpecialFolderErrorCategory()};
}

void OrluneSpecialFolders::SetLocalMachineDataFolder(const std::string& strFolder) {
    std::lock_guard<std::mutex> lock(g_localLock);
    g_strLocalData = strFolder;
}

std::optional<std::string> OrluneSpecialFolders::getOrluneCurrentUserClassroomSettingsPath(bool bCreate,
                                                                                           std::error_code& error) {
    return Logged(findOrluneClassroomSettingsPathInDomain(UserDomain, bCreate, error), error,
                  "+[OrluneSpecialFolders getOrluneCurrentUserClassroomSettingsPath::]");
}

std::optional<std::string> OrluneSpecialFolders::getOrluneLocalMachineClassroomSettingsPath(bool bCreate,
                                                                                            std::error_code& error) {
    return Logged(findOrluneClassroomSettingsPathInDomain(LocalDomain, bCreate, error), error,
                  "+[OrluneSpecialFolders getOrluneLocalMachineClassroomSettingsPath::]");
}

std::optional<std::string> OrluneSpecialFolders::getCurrentUserApplicationSupportDirectory(std::error_code& error) {
    return Logged(findApplicationSupportPathInDomain(UserDomain, error), error,
                  "+[OrluneSpecialFolders getCurrentUserApplicationSupportDirectory:]");
}

std::optional<std::string> OrluneSpecialFolders::getLocalMachineApplicationSupportDirectory(std::error_code& error) {
    return Logged(findApplicationSupportPathInDomain(LocalDomain, error), error,
                  "+[OrluneSpecialFolders getLocalMachineApplicationSupportDirectory:]");
}

std::optional<std::string> OrluneSpecialFolders::findOrluneClassroomSettingsPathInDomain(int nDomain, bool bCreate,
                                                                                         std::error_code& error) {
    error.clear();
    auto base = findApplicationSupportPathInDomain(nDomain, error);
    if (!base) {
        return std::nullopt;
    }
    auto path = appendPath(*base, kClassroomsBelowData, bCreate, error);
    if (path) {
        orlune_utils::LogNSStringInfo(
            "Classroom settings path", QString::fromStdString(*path),
            "+[OrluneSpecialFolders findOrluneClassroomSettingsPathInDomain:andCreateIfNotExists:error:]");
    }
    return path;
}

std::optional<std::string> OrluneSpecialFolders::findApplicationSupportPathInDomain(int nDomain,
                                                                                    std::error_code& error) {
    error.clear();
    std::string strPath;
    if (nDomain == UserDomain) {
        // The classroom folder of the user, without the part below the data folder.
        strPath = GetClassroomFolder();
        const std::string strSuffix = std::string("/") + kClassroomsBelowData + "/";
        if (strPath.size() > strSuffix.size() &&
            strPath.compare(strPath.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0) {
            strPath.resize(strPath.size() - strSuffix.size());
        } else {
            strPath.clear();
        }
    } else if (nDomain == LocalDomain) {
        std::lock_guard<std::mutex> lock(g_localLock);
        strPath = g_strLocalData;
    }
    if (strPath.empty()) {
        error = MakeSpecialFolderError(SpecialFolderError::PathNotFound);
        return std::nullopt;
    }
    orlune_utils::LogNSStringInfo("Application Support path", QString::fromStdString(strPath),
                                  "+[OrluneSpecialFolders findApplicationSupportPathInDomain:error:]");
    return strPath;
}

std::optional<std::string> OrluneSpecialFolders::appendPath(const std::string& strBase, const std::string& strAppend,
                                                            bool bCreate, std::error_code& error) {
    error.clear();
    const std::filesystem::path path = strBase + "/" + strAppend;
    if (std::filesystem::is_directory(path, error)) {
        return path.string();
    }
    error.clear();
    if (!bCreate) {
        return std::nullopt;
    }
    std::filesystem::create_directories(path, error);
    if (error || !std::filesystem::is_directory(path)) {
        if (!error) {
            error = std::make_error_code(std::errc::not_a_directory);
        }
        return std::nullopt;
    }
    return path.string();
}

}  // namespace orlune
