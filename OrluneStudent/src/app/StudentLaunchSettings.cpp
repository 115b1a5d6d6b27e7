#include "app/StudentLaunchSettings.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "settings/OrluneMachineFile.h"
#include "app/StudentPreferences.h"

namespace orlune {

namespace {

struct CNumericKey {
    const char* pszKey;
    std::int64_t nMin;
    std::int64_t nMax;
    std::uint64_t nDefault;
};

constexpr std::array<CNumericKey, 4> kNumericKeys{{
    {CStudentPreferences::kLoggingLevel, 0, CStudentLaunchSettings::kMaxLoggingLevel,
     CStudentLaunchSettings::kDefaultLoggingLevel},
    {CStudentPreferences::kDiscoveryPort, 1, 65535, CStudentPreferences::kDefaultDiscoveryPort},
    {CStudentPreferences::kThumbnailPort, 1, 65535, CStudentPreferences::kDefaultThumbnailPort},
    {CStudentPreferences::kConnectorPort, 1, 65535, CStudentPreferences::kDefaultConnectorPort},
}};

}  // namespace

bool CStudentLaunchSettings::RepairPreferences(const std::string& strUserPath) {
    return ORLUNE_GUARDED(false, [&] {
        COrlunePlistDictionary dict = COrluneMachineFile::Load(strUserPath);
        bool bChanged = false;
        for (const auto& key : kNumericKeys) {
            const auto nValue = dict.GetInteger(key.pszKey);
            if (!nValue || *nValue < key.nMin || *nValue > key.nMax) {
                dict.SetUnsigned(key.pszKey, key.nDefault);
                bChanged = true;
            }
        }
        if (!bChanged) {
            return true;
        }
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(strUserPath).parent_path(), error);
        return COrluneMachineFile::Save(strUserPath, dict);
    });
}

bool CStudentLaunchSettings::AllowOpenEnrollment(const std::string& strMachinePath) {
    return COrluneMachineFile::AllowOpenEnrollmentOf(COrluneMachineFile::Load(strMachinePath)).value_or(false);
}

std::int64_t CStudentLaunchSettings::StartupType(const std::string& strMachinePath) {
    return COrluneMachineFile::Load(strMachinePath).GetInteger("StartupType").value_or(0);
}

std::uint64_t CStudentLaunchSettings::LoggingLevel(const std::string& strUserPath) {
    const auto nValue = COrluneMachineFile::Load(strUserPath).GetInteger(CStudentPreferences::kLoggingLevel);
    if (!nValue || *nValue < 0 || *nValue > static_cast<std::int64_t>(kMaxLoggingLevel)) {
        return kDefaultLoggingLevel;
    }
    return static_cast<std::uint64_t>(*nValue);
}

}  // namespace orlune
