#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IOrluneEntityInfo.h"
#include "OrluneStringHelpers.h"
#include "RepositoryLocalStorageManager.h"
#include "RepositoryTransientManager.h"

// A repository that counts the classroom saves asked of it (whatever they
// give) and lets a test wait for them; everything else goes to the real
// repository behind it.
class CCountingRepository : public IOrluneClassroomManager {
public:
    explicit CCountingRepository(std::shared_ptr<IOrluneClassroomManager> inner) : m_spInner(std::move(inner)) {}

    bool InitializeStorage(const orlune::q_string& user, const orlune::q_string& global,
                           orlune::StorageType type) override {
        return m_spInner->InitializeStorage(user, global, type);
    }
    bool RefreshStorage() override { return m_spInner->RefreshStorage(); }
    bool CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& classroom) const override {
        return m_spInner->CreateClassroom(classroom);
    }
    bool CreateUser(std::shared_ptr<IOrluneEntityUser>& user) const override { return m_spInner->CreateUser(user); }
    bool AddClassroom(const std::shared_ptr<IOrluneEntityClassroom>& classroom) override {
        return m_spInner->AddClassroom(classroom);
    }
    bool UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& classroom) override {
        const bool result = m_spInner->UpdateClassroom(classroom);
        std::vector<std::string> machineIds;
        std::vector<std::shared_ptr<IOrluneEntityUser>> students;
        if (classroom && classroom->GetUsers(orlune::eClassroomFilterAll, students)) {
            for (const auto& student : students) {
                if (const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student)) {
                    machineIds.push_back(info->GetMachineId());
                }
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nUpdates;
        m_vecLastSaved = std::move(machineIds);
        m_changed.notify_all();
        return result;
    }
    bool RemoveClassroom(const std::shared_ptr<IOrluneEntityClassroom>& classroom) override {
        return m_spInner->RemoveClassroom(classroom);
    }
    bool RemoveClassroom(const std::string& id) override { return m_spInner->RemoveClassroom(id); }
    bool GetConnectedClassroom(std::shared_ptr<IOrluneEntityClassroom>& classroom) const override {
        return m_spInner->GetConnectedClassroom(classroom);
    }
    bool GetClassroom(const std::string& id, std::shared_ptr<IOrluneEntityClassroom>& classroom) const override {
        return m_spInner->GetClassroom(id, classroom);
    }
    bool GetClassrooms(Filter filter, std::vector<std::shared_ptr<IOrluneEntityClassroom>>& classrooms) const override {
        return m_spInner->GetClassrooms(filter, classrooms);
    }

    std::size_t Updates() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nUpdates;
    }
    // False when fewer than count saves were asked for within the watchdog.
    bool WaitForUpdates(std::size_t count, std::chrono::seconds watchdog = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] { return m_nUpdates >= count; });
    }

    // False unless a save that held the machine id ended within the
    // watchdog. A student shows in the classroom before its save is counted.
    bool WaitForSaveWith(const std::string& machineId, std::chrono::seconds watchdog = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] {
            return std::find(m_vecLastSaved.begin(), m_vecLastSaved.end(), machineId) != m_vecLastSaved.end();
        });
    }

    // False when done() did not become true within the watchdog; asked at
    // once and after every save.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds watchdog = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, done);
    }

private:
    std::shared_ptr<IOrluneClassroomManager> m_spInner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_nUpdates = 0;
    // The machine ids of the classroom as the last save saw them.
    std::vector<std::string> m_vecLastSaved;
};

// A repository holding one classroom, to which a test adds students with
// the machine facts it needs: memory-only, or with its files in a folder of
// its own that goes with it.
class CTeacherTestClassroom {
public:
    explicit CTeacherTestClassroom(bool onDisk = false) {
        std::shared_ptr<IOrluneClassroomManager> inner;
        if (onDisk) {
            m_pathFolder = std::filesystem::temp_directory_path() /
                           ("orlune-tctl-" + std::to_string(::getpid()) + "-" + std::to_string(++Serial()));
            std::filesystem::create_directories(m_pathFolder);
            auto local = std::make_shared<CRepositoryLocalStorageManager>();
            EXPECT_TRUE(
                local->InitializeStorage(orlune::utf8_To_q_string(m_pathFolder.string()), u"", orlune::eStorageXml));
            inner = local;
        } else {
            inner = std::make_shared<CRepositoryTransientManager>();
        }
        m_spManager = std::make_shared<CCountingRepository>(inner);
        EXPECT_TRUE(m_spManager->CreateClassroom(m_spClassroom));
        EXPECT_TRUE(m_spManager->AddClassroom(m_spClassroom));
    }
    ~CTeacherTestClassroom() {
        if (!m_pathFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_pathFolder, ignored);
        }
    }
    CTeacherTestClassroom(const CTeacherTestClassroom&) = delete;
    CTeacherTestClassroom& operator=(const CTeacherTestClassroom&) = delete;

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

    std::shared_ptr<CCountingRepository> m_spManager;
    std::shared_ptr<IOrluneEntityClassroom> m_spClassroom;

private:
    static int& Serial() {
        static int serial = 0;
        return serial;
    }
    std::filesystem::path m_pathFolder;
};
