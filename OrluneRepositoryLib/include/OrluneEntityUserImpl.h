#pragma once

#include <mutex>
#include <string>

#include "IOrluneEntityUser.h"

// Thread-safe student fields; a building block of the student records.
// Each accessor holds the object's own lock only while it copies one value.
class COrluneEntityUserImpl : public IOrluneEntityUser {
public:
    COrluneEntityUserImpl();
    ~COrluneEntityUserImpl() override = default;

    std::string GetId() const override;
    void SetId(const std::string& strId) override;
    bool GetSelected() const override;
    void SetSelected(bool bSelected) override;

    bool GetPersistent() const override;
    void SetPersistent(bool bPersistent) override;
    bool GetConnected() const override;
    void SetConnected(bool bConnected) override;
    bool GetDismissed() const override;
    void SetDismissed(bool bDismissed) override;
    orlune::q_string GetUsername() const override;
    void SetUsername(const orlune::q_string& strValue) override;
    orlune::q_string GetFirstname() const override;
    void SetFirstname(const orlune::q_string& strValue) override;
    orlune::q_string GetLastname() const override;
    void SetLastname(const orlune::q_string& strValue) override;
    orlune::q_string GetNickname() const override;
    void SetNickname(const orlune::q_string& strValue) override;
    orlune::q_string GetEmail() const override;
    void SetEmail(const orlune::q_string& strValue) override;
    orlune::q_string GetPassword() const override;
    void SetPassword(const orlune::q_string& strValue) override;

private:
    mutable std::mutex m_mutex;
    std::string m_strId;
    bool m_bSelected = false;
    orlune::q_string m_strUsername;
    orlune::q_string m_strFirstname;
    orlune::q_string m_strLastname;
    orlune::q_string m_strNickname;
    orlune::q_string m_strEmail;
    orlune::q_string m_strPassword;
    bool m_bPersistent = false;
    bool m_bConnected = false;
    bool m_bDismissed = false;
};
