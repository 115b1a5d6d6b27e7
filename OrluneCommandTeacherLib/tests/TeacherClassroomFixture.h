#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "IOrluneFeature.h"
#include "IOrluneFeatureManager.h"
#include "OrluneConnectionState.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneNetnsLab.h"
#include "TeacherController.h"
#include "TeacherStateSink.h"
#include "TeacherTestClassroom.h"

// A started controller in a one-host lab (its classroom domain listens on
// the host's ports, so students connect to 127.0.0.1 there), with the
// recording sink, a counting feature manager and one classroom.

// Inside the lab only.
constexpr std::uint16_t kConnectorPort = 47331;
constexpr std::uint16_t kThumbnailPort = 47332;
constexpr std::uint16_t kDiscoveryPort = 47333;
constexpr unsigned kTeacherHost = 0;

// A feature that only keeps its students and whether it runs.
class CFakeFeature : public IOrluneFeature {
public:
    explicit CFakeFeature(orlune::FeatureType type) : m_eType(type) {}
    orlune::FeatureType GetType() const override { return m_eType; }
    bool AddUser(std::shared_ptr<IOrluneEntityUser> spUser) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapUsers[spUser->GetId()] = spUser;
        return true;
    }
    bool AddUsers(const std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) override {
        for (const auto& spUser : vecUsers) {
            AddUser(spUser);
        }
        return true;
    }
    bool RemoveUser(std::shared_ptr<IOrluneEntityUser> spUser) override { return RemoveUser(spUser->GetId()); }
    bool RemoveUser(const std::string& strId) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mapUsers.erase(strId) == 1;
    }
    bool RemoveAllUsers() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapUsers.clear();
        return true;
    }
    bool GetUser(const std::string& strId, std::shared_ptr<IOrluneEntity>& spUser) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_mapUsers.find(strId);
        if (it == m_mapUsers.end()) {
            return false;
        }
        spUser = it->second;
        return true;
    }
    bool GetUsers(std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        vecUsers.clear();
        for (const auto& entry : m_mapUsers) {
            vecUsers.push_back(entry.second);
        }
        return true;
    }
    bool Run() override {
        m_nState = orlune::eStarted;
        return true;
    }
    bool Stop() override {
        m_nState = orlune::eStopped;
        return true;
    }
    std::uint32_t GetRunningState() override { return m_nState.load(); }

private:
    const orlune::FeatureType m_eType;
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<IOrluneEntityUser>> m_mapUsers;
    std::atomic<std::uint32_t> m_nState{orlune::eStopped};
};

// Counts the students taken out of the features; hands out the features put
// in.
class CFeatureManager : public IOrluneFeatureManager {
public:
    bool CreateFeature(orlune::FeatureType, std::shared_ptr<IOrluneFeature>&) override { return false; }
    bool Stop(orlune::FeatureType) override { return false; }
    bool StopAll() override { return true; }
    bool Get(orlune::FeatureType type, std::shared_ptr<IOrluneFeature>& spFeature) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_mapFeatures.find(type);
        if (it == m_mapFeatures.end()) {
            return false;
        }
        spFeature = it->second;
        return true;
    }
    void Put(const std::shared_ptr<IOrluneFeature>& spFeature) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapFeatures[spFeature->GetType()] = spFeature;
    }
    bool Initialize(const std::shared_ptr<IOrluneEntityClassroom>&, const std::shared_ptr<ITeacherManager>&) override {
        return true;
    }
    bool AddUser(std::shared_ptr<IOrluneEntityUser>) override { return true; }
    bool RemoveUser(std::shared_ptr<IOrluneEntityUser>) override {
        ++m_nRemoved;
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            action = std::exchange(m_onNextRemoval, {});
        }
        if (action) {
            action();
        }
        return true;
    }
    bool RemoveUser(const std::string&) override { return true; }

    // Runs once, inside the next removal of a student and on its thread.
    void OnNextRemoval(std::function<void()> action) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_onNextRemoval = std::move(action);
    }

    std::atomic<int> m_nRemoved{0};

private:
    std::mutex m_mutex;
    std::function<void()> m_onNextRemoval;
    std::map<orlune::FeatureType, std::shared_ptr<IOrluneFeature>> m_mapFeatures;
};

// The clock of the dismissal bars: it stands still unless a test moves it,
// so a bar's deadline never depends on how fast the machine runs.
class CBarClock {
public:
    CTeacherBanManager::TimePoint Now() const { return m_start + std::chrono::milliseconds(m_nElapsedMs.load()); }
    void Advance(std::chrono::milliseconds step) { m_nElapsedMs += step.count(); }

private:
    const CTeacherBanManager::TimePoint m_start = CTeacherBanManager::Clock::now();
    std::atomic<std::chrono::milliseconds::rep> m_nElapsedMs{0};
};

class TeacherControllerClassroomBase : public testing::Test {
protected:
    // The teacher is host 0 of a lab of hosts.
    explicit TeacherControllerClassroomBase(bool onDisk, unsigned hosts = 1) : m_nHosts(hosts), m_room(onDisk) {}

    void SetUp() override {
        m_spLab = std::make_unique<COrluneNetnsLab>(m_nHosts);
        if (!m_spLab->IsReady()) {
            GTEST_SKIP() << m_spLab->GetReason();
        }
        m_spData->m_nConnectorPort = kConnectorPort;
        m_spData->m_nThumbnailPort = kThumbnailPort;
        m_spData->m_nDiscoveryPort = kDiscoveryPort;
        m_spController = std::make_shared<CTeacherController>(m_spData, m_spSink, m_room.m_spManager,
                                                              [clock = m_spClock] { return clock->Now(); });
        ASSERT_TRUE(m_spController->Start());
    }

    void TearDown() override {
        if (m_spController) {
            m_spController->Stop(true);
        }
    }

    // The start runs in the lab, where its sockets are made; the thread it
    // ran on comes back in caller.
    bool StartClassroom(std::thread::id& caller, std::shared_ptr<IOrluneEntityClassroom>& started) {
        return m_spLab->RunIn(kTeacherHost, [&] {
            caller = std::this_thread::get_id();
            return m_spController->StartClassroom(m_room.m_spClassroom->GetId(), m_spFeatures, started);
        });
    }

    // Started, and the Started report arrived.
    void StartRunning() {
        std::thread::id caller;
        std::shared_ptr<IOrluneEntityClassroom> started;
        ASSERT_TRUE(StartClassroom(caller, started));
        ASSERT_TRUE(m_spSink->WaitForReports(2));
        ASSERT_TRUE(m_spController->IsClassroomStarted());
    }

    unsigned m_nHosts;
    std::unique_ptr<COrluneNetnsLab> m_spLab;
    std::shared_ptr<COrluneFakeTeacherData> m_spData = std::make_shared<COrluneFakeTeacherData>();
    std::shared_ptr<CStateSink> m_spSink = std::make_shared<CStateSink>();
    std::shared_ptr<CFeatureManager> m_spFeatures = std::make_shared<CFeatureManager>();
    std::shared_ptr<CBarClock> m_spClock = std::make_shared<CBarClock>();
    CTeacherTestClassroom m_room;
    std::shared_ptr<CTeacherController> m_spController;
};

// With a memory-only repository.
class TeacherControllerClassroom : public TeacherControllerClassroomBase {
protected:
    TeacherControllerClassroom() : TeacherControllerClassroomBase(false) {}
};
