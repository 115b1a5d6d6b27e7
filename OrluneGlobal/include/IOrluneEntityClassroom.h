#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IOrluneEntity.h"
#include "IOrluneEntityUser.h"
#include "OrluneRepositoryTypes.h"
#include "OrluneTypes.h"

// A classroom: descriptive fields and its students, keyed by student id.
class IOrluneEntityClassroom : public IOrluneEntity {
public:
    ~IOrluneEntityClassroom() override = default;

    // Which repository kind the classroom belongs to.
    virtual orlune::ClassroomManagerType GetType() const = 0;
    virtual orlune::q_string GetName() const = 0;
    virtual void SetName(const orlune::q_string& strValue) = 0;
    virtual orlune::q_string GetDomain() const = 0;
    virtual void SetDomain(const orlune::q_string& strValue) = 0;
    virtual orlune::q_string GetDescription() const = 0;
    virtual void SetDescription(const orlune::q_string& strValue) = 0;
    virtual orlune::q_string GetPassword() const = 0;
    virtual void SetPassword(const orlune::q_string& strValue) = 0;
    virtual bool GetGlobal() const = 0;
    virtual void SetGlobal(bool bValue) = 0;
    virtual bool GetOpenEnrollment() const = 0;
    virtual void SetOpenEnrollment(bool bValue) = 0;
    virtual std::string GetCode() const = 0;
    virtual void SetCode(const std::string& strValue) = 0;
    virtual bool GetConnected() const = 0;
    virtual void SetConnected(bool bValue) = 0;

    virtual bool AddUser(const std::shared_ptr<IOrluneEntityUser>& spUser) = 0;
    virtual bool RemoveUser(const std::shared_ptr<IOrluneEntityUser>& spUser) = 0;
    virtual bool RemoveUser(const std::string& strId) = 0;
    virtual bool RemoveAllUsers() = 0;
    // Removes the open-enrolment guests (students that are not persistent).
    virtual bool RemoveOEUsers() = 0;
    virtual bool GetUser(const std::string& strId, std::shared_ptr<IOrluneEntityUser>& spUser) const = 0;
    // Appends the students passing the filter, in ascending id order; the
    // list is not cleared first.
    virtual bool GetUsers(orlune::ClassroomFilter eFilter,
                          std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) const = 0;
};
