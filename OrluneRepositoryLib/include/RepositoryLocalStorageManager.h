#pragma once

#include <memory>
#include <set>
#include <string>

#include "OrluneStorage.h"
#include "RepositoryManagerBase.h"

// The teacher's repository: one file per classroom, named by the classroom
// id, in the user folder (or the global folder for a global classroom), with
// a copy of the former version beside it (".bak") on every update.
//
// A save writes the new file aside ("<file>.tmp-XXXXXXXX") and flushes it;
// only then does the former file become the ".bak" and the new one take its
// place, each by a rename. A save that fails (no space, no permission, a
// text over the 16 MiB a classroom file may hold) changes no file, returns
// false and logs an ERROR naming the file and the reason. Loading the
// folder first removes the temporary files an interrupted save left. A file
// that cannot be read at start-up, or is not a regular file, is loaded from
// its ".bak" when that can be, and that good copy is kept at the next
// update. Ids become file names, so only GUID-shaped ids are stored, written
// or removed. The folder is created for the owner only (0700) and the files
// are readable by the owner only (0600), since a classroom may hold a
// password.
//
// AddClassroom stores the classroom and writes its file; another object
// under an id already held is refused. RemoveClassroom deletes the file and
// its ".bak" and forgets the classroom. Looking up an id not held warns.
//
// One lock serialises every operation that touches the table or a file;
// it is always taken before a classroom's own locks.
class CRepositoryLocalStorageManager : public CRepositoryManagerBase {
public:
    CRepositoryLocalStorageManager();
    ~CRepositoryLocalStorageManager() override = default;

    // Keeps the folders and the file format, creates the user folder and
    // loads its classroom files; classrooms already held stay.
    bool InitializeStorage(const orlune::q_string& strUserFolder, const orlune::q_string& strGlobalFolder,
                           orlune::StorageType eStorageType) override;
    // Loads the files of the user folder whose ids are not held yet.
    bool RefreshStorage() override;
    bool CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override;
    bool CreateUser(std::shared_ptr<IOrluneEntityUser>& spUser) const override;
    // Writes the held classroom's file again, the former one becoming ".bak".
    bool UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    // There is no connected classroom here: always false.
    bool GetConnectedClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override;

private:
    using RecordPtr = std::shared_ptr<IOrluneSerializable>;

    // All of these run under m_mutex, taken by the public operation.
    bool ListStorage();
    // Removes the temporary files an interrupted save left in the user
    // folder (only names of that pattern), with an INFO line for each.
    void RemoveTemporaryFiles() const;
    // Loads one listed file, from its ".bak" when it cannot be read.
    void LoadFile(const std::string& strPath);
    ClassroomPtr LoadBackupCopy(const std::string& strPath) const;
    // Stores and writes the file.
    bool AddToStorage(const ClassroomPtr& spClassroom) override;
    // Without bWrite (a file read again) an id already held keeps the
    // classroom in memory.
    bool AddToStorage(const ClassroomPtr& spClassroom, bool bWrite);
    bool UpdateStorage(const std::string& strId);
    bool RemoveFromStorage(const std::string& strId) override;
    std::string GetStoragePath(bool bGlobal) const;
    std::string GetStorageExtension() const;
    // Empty when there is no folder or no known file format.
    std::string GetStorageFilePath(bool bGlobal, const std::string& strId) const;
    bool Serialize(const ClassroomPtr& spClassroom, bool bBackup) const;
    bool Deserialize(const ClassroomPtr& spClassroom, const std::string& strPath) const;
    bool DeserializeFromXML(const RecordPtr& spRecord, const std::string& strPath) const;
    bool DeserializeFromJSON(const RecordPtr& spRecord, const std::string& strPath) const;

    std::string m_strUserFolder;
    std::string m_strGlobalFolder;
    // No format until InitializeStorage: every file read and write is refused.
    orlune::StorageType m_eStorageType = static_cast<orlune::StorageType>(0xFFFFFFFFu);
    // Ids loaded from their ".bak" because the file itself was damaged: the
    // next write must not copy the damaged file over the good copy.
    std::set<std::string> m_setRestoredFromBackup;
};
