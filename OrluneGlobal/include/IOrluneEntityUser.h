#pragma once

#include "IOrluneEntity.h"
#include "OrluneTypes.h"

// A student of a classroom.
//   persistent: on the classroom's own list (saved with a persisted classroom);
//               otherwise a guest who joined through open enrolment.
//   connected:  present in the running classroom.
//   dismissed:  sent away by the teacher.
class IOrluneEntityUser : public IOrluneEntity {
public:
    ~IOrluneEntityUser() override = default;

    virtual bool GetPersistent() const = 0;
    virtual void SetPersistent(bool bPersistent) = 0;
    virtual bool GetConnected() const = 0;
    virtual void SetConnected(bool bConnected) = 0;
    virtual bool GetDismissed() const = 0;
    virtual void SetDismissed(bool bDismissed) = 0;
    virtual orlune::q_string GetUsername() const = 0;
    virtual void SetUsername(const orlune::q_string& strValue) = 0;
    virtual orlune::q_string GetFirstname() const = 0;
    virtual void SetFirstname(const orlune::q_string& strValue) = 0;
    virtual orlune::q_string GetLastname() const = 0;
    virtual void SetLastname(const orlune::q_string& strValue) = 0;
    virtual orlune::q_string GetNickname() const = 0;
    virtual void SetNickname(const orlune::q_string& strValue) = 0;
    virtual orlune::q_string GetEmail() const = 0;
    virtual void SetEmail(const orlune::q_string& strValue) = 0;
    virtual orlune::q_string GetPassword() const = 0;
    virtual void SetPassword(const orlune::q_string& strValue) = 0;
};
