#include "app/TeacherPreferences.h"

#include <sys/stat.h>

#include <filesystem>

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "settings/OrluneMachineFile.h"
#include "settings/OrluneSpecialFolders.h"
#include "OrluneUtilsHelpers.h"

namespace orlune {

const std::vector<CTeacherPreferences::CKey>& CTeacherPreferences::KeyTable() {
    static const std::vector<CKey> vecKeys{
        {kLoggingLevel, eType::Integer, 2, 0, 4, true},
        {kDiscoveryPort, eType::Integer, 60001, 1, 65535, true},
        {kThumbnailPort, eType::Integer, 60002, 1, 65535, true},
        {kConnectorPort, eType::Integer, 60000, 1, 65535, true},
        {kDemoPort, eType::Integer, 60003, 1, 65535, true},
        {kFileTransferPort, eType::Integer, 60005, 1, 65535, true},
        {kTempDismissSeconds, eType::Integer, 180, 0, 3600, true},
        {kAnalyticsClientId, eType::String, 0, 0, 0, true},
        {kAnalyticsDisabled, eType::Bool, 0, 0, 1, false},
        {kThumbnailZoomLevel, eType::Integer, 2, INT64_MIN, INT64_MAX, false},
        {kDefaultClassroomGUID, eType::String, 0, 0, 0, false},
        {kMainWindowDividerPosition, eType::Real, 0, 0, 0, false},
    };
    return vecKeys;
}

const CTeacherPreferences::CKey* CTeacherPreferences::FindKey(const std::string& strName) {
    for (const auto& key : KeyTable()) {
        if (strName == key.pName) {
            return &key;
        }
    }
    return nullptr;
}

std::string CTeacherPreferences::DefaultPath() {
    return OrluneSpecialFolders::getCurrentUserConfigDirectory() + "/zelto/com.zelto.orlune-teacher.plist";
}

CTeacherPreferences::CTeacherPreferences(std::string strPath) : m_strPath(std::move(strPath)) {}

CTeacherPreferences::CSignature CTeacherPreferences::ReadSignature() const {
    CSignature signature;
    struct stat info {};
    if (::stat(m_strPath.c_str(), &info) == 0) {
        signature.bExists = true;
        signature.nDevice = info.st_dev;
        signature.nInode = info.st_ino;
        signature.nSize = info.st_size;
        signature.nModifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        signature.nChangedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    }
    return signature;
}

const COrlunePlistDictionary& CTeacherPreferences::CurrentLocked() const {
    const CSignature signature = ReadSignature();
    if (!m_bLoaded || !(signature == m_signature)) {
        m_dict = signature.bExists ? COrluneMachineFile::Load(m_strPath) : COrlunePlistDictionary();
        m_signature = signature;
        m_bLoaded = true;
    }
    return m_dict;
}

bool CTeacherPreferences::SaveLocked(const COrlunePlistDictionary& dict) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_strPath).parent_path(), error);
    if (!COrluneMachineFile::Save(m_strPath, dict)) {
        LogError("CTeacherPreferences - cannot write " + m_strPath);
        return false;
    }
    m_dict = dict;
    m_signature = ReadSignature();
    m_bLoaded = true;
    return true;
}

std::optional<std::int64_t> CTeacherPreferences::GetInteger(const std::string& strKey) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return CurrentLocked().GetInteger(strKey);
}

std::optional<std::string> CTeacherPreferences::GetString(const std::string& strKey) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return CurrentLocked().GetString(strKey);
}

std::optional<bool> CTeacherPreferences::GetBool(const std::string& strKey) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return CurrentLocked().GetBool(strKey);
}

std::optional<double> CTeacherPreferences::GetReal(const std::string& strKey) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return CurrentLocked().GetReal(strKey);
}

bool CTeacherPreferences::Has(const std::string& strKey) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return CurrentLocked().Has(strKey);
}

bool CTeacherPreferences::hasDefaultValue(const std::string& strKey, std::uint64_t nMin, std::uint64_t nMax) const {
    const auto nValue = GetInteger(strKey);
    if (!nValue || *nValue < 0) {
        return false;
    }
    const auto nUnsigned = static_cast<std::uint64_t>(*nValue);
    return nUnsigned >= nMin && nUnsigned <= nMax;
}

std::int64_t CTeacherPreferences::GetCheckedInteger(const std::string& strKey) const {
    const CKey* pKey = FindKey(strKey);
    if (pKey == nullptr) {
        LogError("CTeacherPreferences::GetCheckedInteger - unknown key " + strKey);
        return 0;
    }
    const auto nValue = GetInteger(strKey);
    if (!nValue) {
        return pKey->nDefault;
    }
    if (*nValue < pKey->nMin || *nValue > pKey->nMax) {
        LogWarning("CTeacherPreferences - " + strKey + " holds " + std::to_string(*nValue) + ", outside " +
                   std::to_string(pKey->nMin) + "-" + std::to_string(pKey->nMax) + "; using " +
                   std::to_string(pKey->nDefault));
        return pKey->nDefault;
    }
    return *nValue;
}

bool CTeacherPreferences::EditAndSave(const std::function<void(COrlunePlistDictionary&)>& edit) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        COrlunePlistDictionary dict = CurrentLocked();
        edit(dict);
        return SaveLocked(dict);
    });
}

bool CTeacherPreferences::SetInteger(const std::string& strKey, std::uint64_t nValue) {
    return EditAndSave([&](COrlunePlistDictionary& dict) { dict.SetUnsigned(strKey, nValue); });
}

bool CTeacherPreferences::SetString(const std::string& strKey, const std::string& strValue) {
    return EditAndSave([&](COrlunePlistDictionary& dict) { dict.SetString(strKey, strValue); });
}

bool CTeacherPreferences::SetReal(const std::string& strKey, double dValue) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        COrlunePlistDictionary dict = CurrentLocked();
        dict.SetReal(strKey, dValue);
        return SaveLocked(dict);
    });
}

bool CTeacherPreferences::Remove(const std::string& strKey) {
    return EditAndSave([&](COrlunePlistDictionary& dict) { dict.Remove(strKey); });
}

void CTeacherPreferences::RepairAtLaunch() {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        COrlunePlistDictionary dict = CurrentLocked();
        bool bChanged = false;
        for (const auto& key : KeyTable()) {
            if (!key.bRepairedAtLaunch || key.type != eType::Integer) {
                continue;
            }
            const auto nValue = dict.GetInteger(key.pName);
            if (!nValue || *nValue < key.nMin || *nValue > key.nMax) {
                dict.SetUnsigned(key.pName, static_cast<std::uint64_t>(key.nDefault));
                bChanged = true;
            }
        }
        const auto strClientId = dict.GetString(kAnalyticsClientId);
        if (!strClientId || !VerifyGUID(*strClientId)) {
            const std::string strNew = GenerateGUID();
            if (!strNew.empty()) {
                dict.SetString(kAnalyticsClientId, strNew);
                bChanged = true;
            }
        }
        if (bChanged) {
            SaveLocked(dict);
        }
    });
}

}  // namespace orlune
