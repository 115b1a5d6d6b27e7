#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "IOrluneEntityClassroom.h"
#include "RepositoryClassroomTransient.h"
#include "RepositoryUserLocal.h"

// A student as the tests describe it.
struct CTestStudent {
    std::string strId;
    bool bSelected = false;
    bool bConnected = true;
    std::uint32_t nIPAddress = 0;
    std::uint16_t nMCSId = 0;
};

// A GUID text whose last group ends in the number, so that ids sort by it.
inline std::string StudentId(unsigned nNumber) {
    std::string strTail = std::to_string(nNumber);
    return "00000000-0000-0000-0000-" + std::string(12 - strTail.size(), '0') + strTail;
}

inline std::shared_ptr<CRepositoryUserLocal> MakeStudent(const CTestStudent& student) {
    auto spStudent = std::make_shared<CRepositoryUserLocal>();
    spStudent->SetId(student.strId);
    spStudent->SetSelected(student.bSelected);
    spStudent->SetConnected(student.bConnected);
    spStudent->SetIPAddress(student.nIPAddress);
    spStudent->SetMCSId(student.nMCSId);
    return spStudent;
}

// A classroom whose student query can be made to fail.
class CTestClassroom : public CRepositoryClassroomTransient {
public:
    bool GetUsers(orlune::ClassroomFilter eFilter,
                  std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) const override {
        if (m_bFailQueries) {
            return false;
        }
        return CRepositoryClassroomTransient::GetUsers(eFilter, vecUsers);
    }

    bool m_bFailQueries = false;
};

inline std::shared_ptr<CTestClassroom> MakeClassroom(const std::vector<CTestStudent>& vecStudents) {
    auto spClassroom = std::make_shared<CTestClassroom>();
    for (const auto& student : vecStudents) {
        spClassroom->AddUser(MakeStudent(student));
    }
    return spClassroom;
}

inline std::shared_ptr<IOrluneEntityUser> StudentOf(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom,
                                                    const std::string& strId) {
    std::shared_ptr<IOrluneEntityUser> spUser;
    spClassroom->GetUser(strId, spUser);
    return spUser;
}
