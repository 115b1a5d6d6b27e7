#include "app/StudentPreferences.h"

#include "settings/OrluneMachineFile.h"
#include "settings/OrluneSpecialFolders.h"

namespace orlune {

std::string CStudentPreferences::DefaultPath() {
    return OrluneSpecialFolders::getCurrentUserConfigDirectory() + "/zelto/com.zelto.orlune-student.plist";
}

CStudentPreferences::CStudentPreferences(std::string strPath) : m_strPath(std::move(strPath)) {}

std::optional<std::int64_t> CStudentPreferences::GetInteger(const std::string& strKey) const {
    return COrluneMachineFile::Load(m_strPath).GetInteger(strKey);
}

std::optional<std::string> CStudentPreferences::GetString(const std::string& strKey) const {
    return COrluneMachineFile::Load(m_strPath).GetString(strKey);
}

std::optional<bool> CStudentPreferences::GetBool(const std::string& strKey) const {
    const COrlunePlistDictionary dict = COrluneMachineFile::Load(m_strPath);
    if (const auto bValue = dict.GetBool(strKey)) {
        return bValue;
    }
    if (const auto nValue = dict.GetInteger(strKey)) {
        return *nValue != 0;
    }
    return std::nullopt;
}

std::uint16_t CStudentPreferences::GetPort(const std::string& strKey, std::uint16_t nDefault) const {
    const auto nValue = GetInteger(strKey);
    if (!nValue || *nValue < 1 || *nValue > 65535) {
        return nDefault;
    }
    return static_cast<std::uint16_t>(*nValue);
}

}  // namespace orlune
