#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClassroomBuilder.h"
#include "OrluneFeatureBase.h"
#include "OrluneFeatureFactory.h"
#include "RecordingTeacherManager.h"

// A recording teacher manager and a classroom, and features made for them.
class FeatureTest : public testing::Test {
protected:
    void SetClassroom(const std::vector<CTestStudent>& vecStudents) { m_spClassroom = MakeClassroom(vecStudents); }

    template <typename Feature = COrluneFeatureBase>
    std::shared_ptr<Feature> Make(orlune::FeatureType eType) {
        return std::dynamic_pointer_cast<Feature>(COrluneFeatureFactory::Create(eType, m_spTeacher, m_spClassroom));
    }

    std::shared_ptr<IOrluneEntityUser> Student(const std::string& strId) { return StudentOf(m_spClassroom, strId); }

    static std::vector<std::string> IdsOf(const COrluneFeatureBase::UserList& vecUsers) {
        std::vector<std::string> vecIds;
        for (const auto& spUser : vecUsers) {
            vecIds.push_back(spUser->GetId());
        }
        return vecIds;
    }

    static std::vector<std::string> HeldIds(IOrluneFeature& feature) {
        COrluneFeatureBase::UserList vecUsers;
        feature.GetUsers(vecUsers);
        return IdsOf(vecUsers);
    }

    std::shared_ptr<CRecordingTeacherManager> m_spTeacher = std::make_shared<CRecordingTeacherManager>();
    std::shared_ptr<CTestClassroom> m_spClassroom = MakeClassroom({});
};

inline const std::string kA = StudentId(1);
inline const std::string kB = StudentId(2);
inline const std::string kC = StudentId(3);
inline const std::string kD = StudentId(4);
