#pragma once

#include <chrono>
#include <memory>

#include "OrluneEntityUserImpl.h"
#include "RepositoryClassroomTransient.h"
#include "RepositoryUserTransient.h"

// A student without a machine-information side.
class CBareTestUser : public COrluneEntityUserImpl {};

// An announced classroom whose clock the test steps by hand.
class CSteppedClassroom : public CRepositoryClassroomTransient {
public:
    CSteppedClassroom() { RefreshDuration(); }
    void Advance(std::chrono::microseconds usStep) { m_tpNow += usStep; }

protected:
    Clock::time_point Now() const override { return m_tpNow; }

private:
    Clock::time_point m_tpNow{std::chrono::hours(1)};
};

inline std::shared_ptr<CRepositoryUserTransient> MakeUser(const std::string& strId, bool bPersistent = false,
                                                          bool bSelected = false, bool bConnected = false) {
    auto spUser = std::make_shared<CRepositoryUserTransient>();
    spUser->SetId(strId);
    spUser->SetPersistent(bPersistent);
    spUser->SetSelected(bSelected);
    spUser->SetConnected(bConnected);
    return spUser;
}
