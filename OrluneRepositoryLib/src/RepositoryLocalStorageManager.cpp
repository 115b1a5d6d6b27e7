#include "RepositoryLocalStorageManager.h"

#include <filesystem>
#include <system_error>

#include "OrluneFileHelpers.h"
#include "OrluneGuard.h"
#include "OrluneJsonStorage.h"
#include "OrluneLogger.h"
#include "OrluneRepositoryLimits.h"
#include "OrluneStringHelpers.h"
#include "OrluneXmlStorage.h"
#include "RepositoryClassroomLocal.h"
#include "RepositoryFileValues.h"
#include "RepositoryUserLocal.h"

namespace fs = std::filesystem;

using Lock = std::lock_guard<std::mutex>;

namespace {

const std::string kLogPrefix = "CRepositoryLocalStorageManager::";

// A classroom may hold a password: only the owner reads its files.
void RestrictToOwner(const std::string& strPath, fs::perms ePerms) {
    std::error_code ec;
    fs::permissions(strPath, ePerms, fs::perm_options::replace, ec);
    if (ec) {
        orlune::LogWarning(kLogPrefix + "RestrictToOwner - could not set the permissions of " + strPath + ": " +
                           ec.message());
    }
}

constexpr fs::perms kFilePerms = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kFolderPerms = fs::perms::owner_all;

// The record's text in the storage's format; false, after its log line, when
// it cannot be written as text at all.
template <typename StorageT>
bool RecordText(const std::shared_ptr<IOrluneSerializable>& spRecord, std::string& strText, bool& bComplete) {
    auto spStorage = std::make_shared<StorageT>();
    // Written even when a value failed, so that everything else is kept;
    // the failure is still reported.
    bComplete = spRecord->Save(spStorage);
    return spStorage->SerializeToString(strText);
}

template <typename StorageT>
bool LoadRecordFromFile(const std::shared_ptr<IOrluneSerializable>& spRecord, const std::string& strPath) {
    auto spStorage = std::make_shared<StorageT>();
    return spStorage->DeserializeFromFile(strPath) && spRecord->Load(spStorage);
}

bool IsKnownStorageType(orlune::StorageType eType) {
    return eType == orlune::eStorageJson || eType == orlune::eStorageXml;
}

}  // namespace

CRepositoryLocalStorageManager::CRepositoryLocalStorageManager()
    : CRepositoryManagerBase("CRepositoryLocalStorageManager", true) {}

bool CRepositoryLocalStorageManager::InitializeStorage(const orlune::q_string& strUserFolder,
                                                       const orlune::q_string& strGlobalFolder,
                                                       orlune::StorageType eStorageType) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        if (strUserFolder.empty() && strGlobalFolder.empty()) {
            LogFailure(orlune::eError, "InitializeStorage", "invalid parameters.");
            return false;
        }
        m_strUserFolder = orlune::q_string_To_utf8(strUserFolder);
        if (!COrluneFileHelpers::VerifyFolderExists(m_strUserFolder)) {
            if (COrluneFileHelpers::CreateFolder(m_strUserFolder)) {
                RestrictToOwner(m_strUserFolder, kFolderPerms);
            } else {
                orlune::LogError(
                    "CRepositoryLocalStorageManager::InitializeStorage could not create local storage folder.");
            }
        }
        m_strGlobalFolder = orlune::q_string_To_utf8(strGlobalFolder);
        m_eStorageType = eStorageType;
        return ListStorage();
    });
}

bool CRepositoryLocalStorageManager::RefreshStorage() {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        return ListStorage();
    });
}

bool CRepositoryLocalStorageManager::CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const {
    return ORLUNE_GUARDED(false, [&] {
        spClassroom = std::make_shared<CRepositoryClassroomLocal>();
        return true;
    });
}

bool CRepositoryLocalStorageManager::CreateUser(std::shared_ptr<IOrluneEntityUser>& spUser) const {
    return ORLUNE_GUARDED(false, [&] {
        spUser = std::make_shared<CRepositoryUserLocal>();
        return true;
    });
}

bool CRepositoryLocalStorageManager::UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        if (!spClassroom) {
            LogFailure(orlune::eError, "UpdateClassroom", "invalid parameter type.");
            return false;
        }
        return UpdateStorage(spClassroom->GetId());
    });
}

bool CRepositoryLocalStorageManager::GetConnectedClassroom(
    std::shared_ptr<IOrluneEntityClassroom>& /*spClassroom*/) const {
    return false;
}

bool CRepositoryLocalStorageManager::ListStorage() {
    RemoveTemporaryFiles();
    // Only regular files are classrooms; whatever else carries the
    // extension (a folder, a dangling link) is none of ours.
    std::vector<std::string> vecFiles;
    if (!COrluneFileHelpers::Get_FilesList(m_strUserFolder, GetStorageExtension(), vecFiles)) {
        LogFailure(orlune::eError, "ListStorage", "failed to list storage.");
        return false;
    }
    for (const auto& strPath : vecFiles) {
        LoadFile(strPath);
    }
    return true;
}

void CRepositoryLocalStorageManager::RemoveTemporaryFiles() const {
    std::vector<std::string> vecRemoved;
    // A folder that cannot be read is reported by the listing that follows.
    ORLUNE_GUARDED_VOID(
        [&] { COrluneFileHelpers::Remove_Temporary_Files(m_strUserFolder, GetStorageExtension(), vecRemoved); });
    for (const auto& strPath : vecRemoved) {
        LogFailure(orlune::eInfo, "ListStorage", "removed " + strPath + ", left by an interrupted save.");
    }
}

void CRepositoryLocalStorageManager::LoadFile(const std::string& strPath) {
    ClassroomPtr spClassroom;
    bool bFromBackup = false;
    if (!CreateClassroom(spClassroom)) {
        return;
    } else if (!Deserialize(spClassroom, strPath)) {
        LogFailure(orlune::eWarning, "ListStorage", "failed to deserialize class from " + strPath);
        spClassroom = LoadBackupCopy(strPath);
        bFromBackup = true;
    }
    if (!spClassroom) {
        return;
    }
    if (!AddToStorage(spClassroom, false)) {
        LogFailure(orlune::eWarning, "ListStorage",
                   "failed to add class " + orlune::q_string_To_ansi(spClassroom->GetName()) + " to storage");
        return;
    }
    if (bFromBackup) {
        const std::string strId = spClassroom->GetId();
        auto it = m_mapClassrooms.find(strId);
        if (it != m_mapClassrooms.end() && it->second == spClassroom) {
            m_setRestoredFromBackup.insert(strId);
            LogFailure(orlune::eError, "ListStorage", strPath + " is damaged; loaded its backup copy.");
        }
    }
}

CRepositoryLocalStorageManager::ClassroomPtr CRepositoryLocalStorageManager::LoadBackupCopy(
    const std::string& strPath) const {
    const std::string strBackup = strPath + ".bak";
    std::error_code ec;
    if (!fs::is_regular_file(strBackup, ec)) {
        return nullptr;
    }
    ClassroomPtr spClassroom;
    if (!CreateClassroom(spClassroom) || !Deserialize(spClassroom, strBackup)) {
        return nullptr;
    }
    return spClassroom;
}

bool CRepositoryLocalStorageManager::AddToStorage(const ClassroomPtr& spClassroom) {
    return AddToStorage(spClassroom, true);
}

bool CRepositoryLocalStorageManager::AddToStorage(const ClassroomPtr& spClassroom, bool bWrite) {
    if (!spClassroom) {
        LogFailure(orlune::eWarning, "AddToStorage", "null parameter.");
        return false;
    }
    std::string strId = spClassroom->GetId();
    // The id names the classroom's file.
    if (!orlune::IsGuidShapedId(strId)) {
        LogFailure(orlune::eError, "AddToStorage", "invalid GUID parameter.");
        return false;
    }
    auto it = m_mapClassrooms.find(strId);
    if (it != m_mapClassrooms.end()) {
        // A file read again keeps the classroom already in memory; a
        // caller's other object under a held id would be dropped silently
        // while the caller believed it stored, so it is refused.
        if (it->second == spClassroom || !bWrite) {
            LogFailure(orlune::eDebug, "AddToStorage", "classroom allready added.");
            return true;
        }
        LogFailure(orlune::eWarning, "AddToStorage", "classroom allready added.");
        return false;
    }
    m_mapClassrooms.emplace(std::move(strId), spClassroom);
    if (bWrite) {
        return Serialize(spClassroom, false);
    }
    return true;
}

bool CRepositoryLocalStorageManager::UpdateStorage(const std::string& strId) {
    if (!orlune::IsGuidShapedId(strId)) {
        LogFailure(orlune::eError, "UpdateStorage", "invalid GUID parameter.");
        return false;
    }
    auto it = m_mapClassrooms.find(strId);
    if (it == m_mapClassrooms.end()) {
        LogFailure(orlune::eWarning, "UpdateStorage", "classroom not found.");
        return false;
    }
    // The file of a classroom restored from its ".bak" is damaged; copying
    // it would replace the only good copy.
    const bool bBackup = m_setRestoredFromBackup.count(strId) == 0;
    const bool bWritten = Serialize(it->second, bBackup);
    if (bWritten) {
        m_setRestoredFromBackup.erase(strId);
    }
    return bWritten;
}

bool CRepositoryLocalStorageManager::RemoveFromStorage(const std::string& strId) {
    if (!orlune::IsGuidShapedId(strId)) {
        LogFailure(orlune::eError, "RemoveFromStorage", "invalid GUID parameter.");
        return false;
    }
    auto it = m_mapClassrooms.find(strId);
    if (it == m_mapClassrooms.end()) {
        LogFailure(orlune::eWarning, "RemoveFromStorage", "classroom not found.");
        return false;
    }
    bool bDeleted = false;
    // The table entry goes whatever happens to the files.
    ORLUNE_GUARDED_VOID([&] {
        const std::string strFileId = it->second->GetId();
        const std::string strPath = GetStorageFilePath(it->second->GetGlobal(), strFileId);
        if (!orlune::IsGuidShapedId(strFileId)) {
            LogFailure(orlune::eError, "RemoveFromStorage", "invalid GUID parameter.");
        } else if (strPath.empty()) {
            LogFailure(orlune::eError, "RemoveFromStorage", "invalid storage path.");
        } else {
            bDeleted = COrluneFileHelpers::Delete_File(strPath) && COrluneFileHelpers::Delete_Backup_File(strPath);
        }
    });
    m_setRestoredFromBackup.erase(strId);
    m_mapClassrooms.erase(it);
    return bDeleted;
}

std::string CRepositoryLocalStorageManager::GetStoragePath(bool bGlobal) const {
    // Without a global folder a global classroom stays in the user folder,
    // where it is found again at the next start.
    if (bGlobal && !m_strGlobalFolder.empty()) {
        return m_strGlobalFolder;
    }
    return m_strUserFolder;
}

std::string CRepositoryLocalStorageManager::GetStorageExtension() const {
    switch (m_eStorageType) {
        case orlune::eStorageJson:
            return ".json";
        case orlune::eStorageXml:
            return ".xml";
        default:
            return {};
    }
}

std::string CRepositoryLocalStorageManager::GetStorageFilePath(bool bGlobal, const std::string& strId) const {
    const std::string strFolder = GetStoragePath(bGlobal);
    const std::string strExtension = GetStorageExtension();
    if (strFolder.empty() || strExtension.empty()) {
        return {};
    }
    return (fs::path(strFolder) / (strId + strExtension)).string();
}

bool CRepositoryLocalStorageManager::Serialize(const ClassroomPtr& spClassroom, bool bBackup) const {
    const std::string strId = spClassroom->GetId();
    if (!orlune::IsGuidShapedId(strId)) {
        LogFailure(orlune::eError, "Serialize", "invalid GUID parameter.");
        return false;
    }
    auto spRecord = std::dynamic_pointer_cast<IOrluneSerializable>(spClassroom);
    if (!spRecord) {
        LogFailure(orlune::eError, "Serialize", "object is not serializable.");
        return false;
    }
    if (!IsKnownStorageType(m_eStorageType)) {
        LogFailure(orlune::eError, "Serialize", "can't handle specified storage type.");
        return false;
    }
    const std::string strPath = GetStorageFilePath(spClassroom->GetGlobal(), strId);
    if (strPath.empty()) {
        LogFailure(orlune::eError, "Serialize", "invalid storage path.");
        return false;
    }
    std::string strText;
    bool bComplete = false;
    const bool bText = m_eStorageType == orlune::eStorageJson
                           ? RecordText<COrluneJsonStorage>(spRecord, strText, bComplete)
                           : RecordText<COrluneXmlStorage>(spRecord, strText, bComplete);
    if (!bText) {
        return false;
    }
    // A file the next start would refuse to read is not written at all.
    if (strText.size() > orlune::limits::kClassroomFileBytes) {
        LogFailure(orlune::eError, "Serialize",
                   strPath + " not written: " + std::to_string(strText.size()) + " bytes, more than the " +
                       std::to_string(orlune::limits::kClassroomFileBytes) + " a classroom file may hold.");
        return false;
    }
    bool bBackedUp = true;
    const bool bWritten = ORLUNE_GUARDED(false, [&] {
        bBackedUp = COrluneFileHelpers::Replace_File(strPath, strText, bBackup);
        return true;
    });
    if (!bWritten) {
        return false;
    }
    RestrictToOwner(strPath, kFilePerms);
    if (!bBackedUp) {
        LogFailure(orlune::eWarning, "Serialize", "failed to make a backup of the storage.");
    }
    return bComplete;
}

bool CRepositoryLocalStorageManager::Deserialize(const ClassroomPtr& spClassroom, const std::string& strPath) const {
    auto spRecord = std::dynamic_pointer_cast<IOrluneSerializable>(spClassroom);
    if (!spRecord) {
        LogFailure(orlune::eError, "Deserialize", "object is not serializable.");
        return false;
    }
    if (!IsKnownStorageType(m_eStorageType)) {
        LogFailure(orlune::eError, "Deserialize", "can't handle specified storage type.");
        return false;
    }
    std::error_code ec;
    const std::uintmax_t nSize = fs::file_size(strPath, ec);
    if (!ec && nSize > orlune::limits::kClassroomFileBytes) {
        LogFailure(orlune::eError, "Deserialize", "file too large: " + strPath);
        return false;
    }
    if (m_eStorageType == orlune::eStorageJson) {
        return DeserializeFromJSON(spRecord, strPath);
    }
    return DeserializeFromXML(spRecord, strPath);
}

bool CRepositoryLocalStorageManager::DeserializeFromXML(const RecordPtr& spRecord, const std::string& strPath) const {
    return LoadRecordFromFile<COrluneXmlStorage>(spRecord, strPath);
}

bool CRepositoryLocalStorageManager::DeserializeFromJSON(const RecordPtr& spRecord, const std::string& strPath) const {
    return LoadRecordFromFile<COrluneJsonStorage>(spRecord, strPath);
}
