#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "IOrluneEntityInfo.h"
#include "RepositoryTransientManager.h"

// A memory-only repository holding one classroom, to which a test adds
// students with the machine facts it needs.
class CTeacherTestClassroom {
public:
    CTeacherTestClassroom() : m_spManager(std::make_shared<CRepositoryTransientManager>()) {
        EXPECT_TRUE(m_spManager->CreateClassroom(m_spClassroom));
        EXPECT_TRUE(m_spManager->AddClassroom(m_spClassroom));
    }

    std::shared_ptr<IOrluneEntityUser> AddStudent(const std::string& id, std::uint32_t address,
                                                  const std::string& machineId, bool persistent,
                                                  const orlune::q_string& machineName = u"", bool connected = false) {
        std::shared_ptr<IOrluneEntityUser> student;
        EXPECT_TRUE(m_spManager->CreateUser(student));
        student->SetId(id);
        student->SetPersistent(persistent);
        student->SetConnected(connected);
        auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        info->SetIPAddress(address);
        info->SetMachineId(machineId);
        info->SetMachineName(machineName);
        EXPECT_TRUE(m_spClassroom->AddUser(student));
        return student;
    }

    std::shared_ptr<CRepositoryTransientManager> m_spManager;
    std::shared_ptr<IOrluneEntityClassroom> m_spClassroom;
};
