#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneEntityClassroom.h"

// Thread-safe classroom shared by both classroom records; the records only
// add their kind (GetType). One lock guards every field and is held for the
// whole of each operation, calls into students included, so a student's
// locks are always taken after the classroom's.
class COrluneEntityClassroomImpl : public IOrluneEntityClassroom {
public:
    COrluneEntityClassroomImpl();
    ~COrluneEntityClassroomImpl() override = default;

    std::string GetId() const override;
    void SetId(const std::string& strId) override;
    // A classroom cannot be selected: always false, and setting is refused.
    bool GetSelected() const override;
    void SetSelected(bool bSelected) override;

    orlune::q_string GetName() const override;
    void SetName(const orlune::q_string& strValue) override;
    orlune::q_string GetDomain() const override;
    void SetDomain(const orlune::q_string& strValue) override;
    orlune::q_string GetDescription() const override;
    void SetDescription(const orlune::q_string& strValue) override;
    orlune::q_string GetPassword() const override;
    void SetPassword(const orlune::q_string& strValue) override;
    bool GetGlobal() const override;
    void SetGlobal(bool bValue) override;
    bool GetOpenEnrollment() const override;
    void SetOpenEnrollment(bool bValue) override;
    std::string GetCode() const override;
    void SetCode(const std::string& strValue) override;
    bool GetConnected() const override;
    void SetConnected(bool bValue) override;

    bool AddUser(const std::shared_ptr<IOrluneEntityUser>& spUser) override;
    bool RemoveUser(const std::shared_ptr<IOrluneEntityUser>& spUser) override;
    bool RemoveUser(const std::string& strId) override;
    bool RemoveAllUsers() override;
    bool RemoveOEUsers() override;
    bool GetUser(const std::string& strId, std::shared_ptr<IOrluneEntityUser>& spUser) const override;
    bool GetUsers(orlune::ClassroomFilter eFilter,
                  std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) const override;

    // Appends a description of the classroom's fields (never the password
    // itself, nor the code or the students) for the log.
    void Trace(std::string& strOut) const;

private:
    using UserMap = std::map<std::string, std::shared_ptr<IOrluneEntityUser>>;

    mutable std::mutex m_mutex;
    std::string m_strId;
    orlune::q_string m_strName;
    orlune::q_string m_strDomain;
    orlune::q_string m_strDescription;
    orlune::q_string m_strPassword;
    bool m_bGlobal = false;
    bool m_bOpenEnrollment = false;
    std::string m_strCode;
    bool m_bConnected = false;
    UserMap m_mapUsers;
};
