#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IOrluneEntityClassroom.h"
#include "IOrluneEntityUser.h"
#include "OrluneRepositoryTypes.h"
#include "OrluneTypes.h"

// A repository of classrooms. The classrooms handed out are the stored
// objects themselves, shared; callers change them in place.
class IOrluneClassroomManager {
public:
    // Selects classrooms in GetClassrooms. Any other value selects all.
    enum Filter : std::uint32_t {
        eFilterAll = 0,
        eFilterOpenEnrollment = 1,
        eFilterNotOpenEnrollment = 2,
        eFilterConnected = 3,
        eFilterNotConnected = 4,
    };

    virtual ~IOrluneClassroomManager() = default;

    // Prepares the store; a repository without one answers false.
    virtual bool InitializeStorage(const orlune::q_string& strUserFolder, const orlune::q_string& strGlobalFolder,
                                   orlune::StorageType eStorageType) = 0;
    // Reads the store again; a repository without one answers false.
    virtual bool RefreshStorage() = 0;
    // New objects of the repository's own record kind; not stored.
    virtual bool CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const = 0;
    virtual bool CreateUser(std::shared_ptr<IOrluneEntityUser>& spUser) const = 0;
    // Stores a classroom under its current id.
    virtual bool AddClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) = 0;
    // Makes a stored classroom's state lasting; false when there is nothing to write.
    virtual bool UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) = 0;
    virtual bool RemoveClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) = 0;
    virtual bool RemoveClassroom(const std::string& strId) = 0;
    virtual bool GetConnectedClassroom(std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const = 0;
    virtual bool GetClassroom(const std::string& strId, std::shared_ptr<IOrluneEntityClassroom>& spClassroom) const = 0;
    // Appends the classrooms passing the filter, in ascending id order; the
    // vector is not cleared first.
    virtual bool GetClassrooms(Filter eFilter,
                               std::vector<std::shared_ptr<IOrluneEntityClassroom>>& vecClassrooms) const = 0;
};
