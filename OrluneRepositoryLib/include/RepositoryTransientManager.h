#pragma once

#include <memory>
#include <string>

#include "RepositoryManagerBase.h"

// The student's repository of announced classrooms: memory only, nothing
// is written anywhere. Looking up an id not held is quiet. Lock order: this
// manager, then a classroom.
class CRepositoryTransientManager : public CRepositoryManagerBase {
public:
    CRepositoryTransientManager();
    ~CRepositoryTransientManager() override = default;

    bool InitializeStorage(const orlune::q_string& strUserFolder, const orlune::q_string& strGlobalFolder,
                           orlune::StorageType eStorageType) override;
    bool RefreshStorage() override;
    bool CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override;
    bool CreateUser(std::shared_ptr<IOrluneEntityUser>& spUser) const override;
    bool UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    bool GetConnectedClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override;

private:
    bool AddToStorage(const ClassroomPtr& spClassroom) override;
    bool RemoveFromStorage(const std::string& strId) override;
};
