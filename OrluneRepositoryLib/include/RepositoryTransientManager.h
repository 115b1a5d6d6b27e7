#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneClassroomManager.h"

// The student's repository of announced classrooms: memory only, nothing
// is written anywhere. Lock order: this manager, then a classroom.
class CRepositoryTransientManager : public IOrluneClassroomManager {
public:
    CRepositoryTransientManager() = default;
    ~CRepositoryTransientManager() override = default;

    bool InitializeStorage(const orlune::q_string& strUserFolder, const orlune::q_string& strGlobalFolder,
                           orlune::StorageType eStorageType) override;
    bool RefreshStorage() override;
    bool CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override;
    bool CreateUser(std::shared_ptr<IOrluneEntityUser>& spUser) const override;
    bool AddClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    bool UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    bool RemoveClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) override;
    bool RemoveClassroom(const std::string& strId) override;
    bool GetConnectedClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override;
    bool GetClassroom(const std::string& strId, std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const override;
    bool GetClassrooms(Filter eFilter, std::vector<std::shared_ptr<IOrluneEntityClassroom>>& vecClassrooms) const override;

private:
    // Both run with m_mutex already held by the caller.
    bool AddToStorage(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    bool RemoveFromStorage(const std::string& strId);

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<IOrluneEntityClassroom>> m_mapClassrooms;
};
