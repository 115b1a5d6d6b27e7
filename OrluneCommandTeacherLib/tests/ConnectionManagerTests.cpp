#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ConnectionManager.h"
#include "OrluneLogCapture.h"
#include "OrluneTestRecorder.h"
#include "TeacherTestClassroom.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWatchdog = 30s;

// The repository under test, counting the saves the resolver asks for.
class CCountingManager : public IOrluneClassroomManager {
public:
    explicit CCountingManager(std::shared_ptr<IOrluneClassroomManager> inner) : m_spInner(std::move(inner)) {}
    bool InitializeStorage(const orlune::q_string& a, const orlune::q_string& b, orlune::StorageType c) override {
        return m_spInner->InitializeStorage(a, b, c);
    }
    bool RefreshStorage() override { return m_spInner->RefreshStorage(); }
    bool CreateClassroom(std::shared_ptr<IOrluneEntityClassroom>& c) const override {
        return m_spInner->CreateClassroom(c);
    }
    bool CreateUser(std::shared_ptr<IOrluneEntityUser>& u) const override { return m_spInner->CreateUser(u); }
    bool AddClassroom(const std::shared_ptr<IOrluneEntityClassroom>& c) override { return m_spInner->AddClassroom(c); }
    bool UpdateClassroom(const std::shared_ptr<IOrluneEntityClassroom>& c) override {
        ++m_nSaves;
        return m_spInner->UpdateClassroom(c);
    }
    bool RemoveClassroom(const std::shared_ptr<IOrluneEntityClassroom>& c) override {
        return m_spInner->RemoveClassroom(c);
    }
    bool RemoveClassroom(const std::string& id) override { return m_spInner->RemoveClassroom(id); }
    bool GetConnectedClassroom(std::shared_ptr<IOrluneEntityClassroom>& c) const override {
        return m_spInner->GetConnectedClassroom(c);
    }
    bool GetClassroom(const std::string& id, std::shared_ptr<IOrluneEntityClassroom>& c) const override {
        return m_spInner->GetClassroom(id, c);
    }
    bool GetClassrooms(Filter f, std::vector<std::shared_ptr<IOrluneEntityClassroom>>& v) const override {
        return m_spInner->GetClassrooms(f, v);
    }

    std::atomic<int> m_nSaves{0};

private:
    std::shared_ptr<IOrluneClassroomManager> m_spInner;
};

// A student entity without machine facts: it cannot be looked up.
class CStudentWithoutMachine : public IOrluneEntityUser {
public:
    explicit CStudentWithoutMachine(std::string id) : m_strId(std::move(id)) {}
    std::string GetId() const override { return m_strId; }
    void SetId(const std::string& id) override { m_strId = id; }
    bool GetSelected() const override { return false; }
    void SetSelected(bool) override {}
    bool GetPersistent() const override { return true; }
    void SetPersistent(bool) override {}
    bool GetConnected() const override { return false; }
    void SetConnected(bool) override {}
    bool GetDismissed() const override { return false; }
    void SetDismissed(bool) override {}
    orlune::q_string GetUsername() const override { return {}; }
    void SetUsername(const orlune::q_string&) override {}
    orlune::q_string GetFirstname() const override { return {}; }
    void SetFirstname(const orlune::q_string&) override {}
    orlune::q_string GetLastname() const override { return {}; }
    void SetLastname(const orlune::q_string&) override {}
    orlune::q_string GetNickname() const override { return {}; }
    void SetNickname(const orlune::q_string&) override {}
    orlune::q_string GetEmail() const override { return {}; }
    void SetEmail(const orlune::q_string&) override {}
    orlune::q_string GetPassword() const override { return {}; }
    void SetPassword(const orlune::q_string&) override {}

private:
    std::string m_strId;
};

// Counts the slices the resolver waits (optionally really waiting) and
// records every lookup with the slice count at which it happened.
class CResolverProbe {
public:
    struct LookupRecord {
        std::string name;
        long slice;
    };

    CConnectionManager::SliceWait Wait(std::chrono::milliseconds realWait = 0ms) {
        return [this, realWait] {
            if (realWait.count() > 0) {
                std::this_thread::sleep_for(realWait);
            }
            m_recorder.Record([this] { ++m_nSlices; });
        };
    }

    CConnectionManager::HostLookup Lookup() {
        return [this](const std::string& name, std::uint32_t& address) {
            bool found = false;
            m_recorder.Record([&] {
                m_vecLookups.push_back({name, m_nSlices});
                const auto it = m_mapAddresses.find(name);
                if (it != m_mapAddresses.end()) {
                    address = it->second;
                    found = true;
                }
            });
            return found;
        };
    }

    bool WaitForLookups(std::size_t count) {
        return m_recorder.WaitFor([&] { return m_vecLookups.size() >= count; }, kWatchdog);
    }
    bool WaitForSlices(long count) {
        return m_recorder.WaitFor([&] { return m_nSlices >= count; }, kWatchdog);
    }
    std::vector<LookupRecord> Lookups() {
        return m_recorder.Locked([&] { return m_vecLookups; });
    }
    long Slices() {
        return m_recorder.Locked([&] { return m_nSlices; });
    }

    std::map<std::string, std::uint32_t> m_mapAddresses;  // set before Start

private:
    COrluneTestRecorder m_recorder;
    long m_nSlices = 0;
    std::vector<LookupRecord> m_vecLookups;
};

struct ScheduleCase {
    const char* name;
    std::uint32_t firstDelay;
    std::uint32_t interval;
    std::vector<long> lookupSlices;
};

class ResolverSchedule : public testing::TestWithParam<ScheduleCase> {};

TEST_P(ResolverSchedule, PassesFollowTheFirstDelayThenADoublingIntervalCappedAtOneMinute) {
    CTeacherTestClassroom room;
    room.AddStudent("A", 0x0100000A, "M-A", true, u"alpha");
    CResolverProbe probe;
    CConnectionManager resolver(room.m_spManager, probe.Lookup(), probe.Wait());

    resolver.Start(room.m_spClassroom, GetParam().firstDelay, GetParam().interval);
    ASSERT_TRUE(probe.WaitForLookups(GetParam().lookupSlices.size()));
    resolver.Stop();

    const auto lookups = probe.Lookups();
    for (std::size_t i = 0; i < GetParam().lookupSlices.size(); ++i) {
        EXPECT_EQ(lookups[i].name, "alpha");
        EXPECT_EQ(lookups[i].slice, GetParam().lookupSlices[i]) << "pass " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Schedules, ResolverSchedule,
                         testing::Values(
                             // 2 s, then +5, +10, +20, +40, +60, +60 s: 2, 7, 17, 37, 77, 137, 197 s.
                             ScheduleCase{"controllerValues", 2000, 5000, {20, 70, 170, 370, 770, 1370, 1970, 2570}},
                             // A remainder under one slice is dropped; 40000 doubles to 60000, not 80000.
                             ScheduleCase{"remainderDroppedAndCapReached", 250, 40000, {2, 402, 1002, 1602}},
                             // Under one slice there is no wait; an interval above the cap stays.
                             ScheduleCase{"noWaitAndIntervalAboveTheCap", 50, 70000, {0, 700, 1400}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Resolver, AStudentThatCannotBeLookedUpIsSkippedAndLaterPassesGoOn) {
    CTeacherTestClassroom room;
    auto manager = std::make_shared<CCountingManager>(room.m_spManager);
    ASSERT_TRUE(room.m_spClassroom->AddUser(std::make_shared<CStudentWithoutMachine>("A-NO-MACHINE")));
    room.AddStudent("B-UNKNOWN", 0x0200000A, "M-B", true, u"bravo");
    auto moved = room.AddStudent("C-MOVED", 0x0300000A, "M-C", true, u"charlie");
    auto same = room.AddStudent("D-SAME", 0x0400000A, "M-D", true, u"delta");
    room.AddStudent("E-CONNECTED", 0x0500000A, "M-E", true, u"echo", true);
    room.AddStudent("F-UTF8", 0x0600000A, "M-F", true, u"Zo\u00EB-PC");

    CResolverProbe probe;
    probe.m_mapAddresses = {{"charlie", 0x3300000A}, {"delta", 0x0400000A}};
    CConnectionManager resolver(manager, probe.Lookup(), probe.Wait());
    COrluneLogCapture capture;
    resolver.Start(room.m_spClassroom, 0, 100);
    ASSERT_TRUE(probe.WaitForLookups(8));
    resolver.Stop();

    const auto lookups = probe.Lookups();
    const std::vector<std::string> pass = {"bravo", "charlie", "delta", "Zo\xC3\xAB-PC"};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(lookups[i].name, pass[i % 4]) << i;
    }
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(moved)->GetIPAddress(), 0x3300000Au);
    EXPECT_EQ(std::dynamic_pointer_cast<IOrluneEntityInfo>(same)->GetIPAddress(), 0x0400000Au);
    EXPECT_EQ(manager->m_nSaves.load(), 1);
    EXPECT_GE(capture.Count("ERROR", "CConnectionManager::OnPerformHostNameResolution - null entity info object"), 2u);
}

TEST(Resolver, StopDuringAWaitReturnsWithinOneSliceAndNoPassFollows) {
    CTeacherTestClassroom room;
    room.AddStudent("A", 0x0100000A, "M-A", true, u"alpha");
    CResolverProbe probe;
    CConnectionManager resolver(room.m_spManager, probe.Lookup(), probe.Wait(5ms));

    resolver.Start(room.m_spClassroom, 60000, 5000);
    ASSERT_TRUE(probe.WaitForSlices(3));
    const long before = probe.Slices();
    resolver.Stop();
    EXPECT_LE(probe.Slices() - before, 1);
    EXPECT_TRUE(probe.Lookups().empty());
}

TEST(Resolver, StartWhileRunningChangesNothingAndStartAfterStopTakesTheNewValues) {
    CTeacherTestClassroom first;
    first.AddStudent("A", 0x0100000A, "M-A", true, u"first");
    CTeacherTestClassroom second;
    second.AddStudent("A", 0x0100000A, "M-A", true, u"second");
    CResolverProbe probe;
    CConnectionManager resolver(first.m_spManager, probe.Lookup(), probe.Wait());

    resolver.Start(first.m_spClassroom, 0, 60000);
    ASSERT_TRUE(probe.WaitForLookups(1));
    resolver.Start(second.m_spClassroom, 0, 100);
    ASSERT_TRUE(probe.WaitForLookups(2));
    resolver.Stop();
    // Slices cost nothing here, so more passes may have run before the stop.
    const std::size_t beforeRestart = probe.Lookups().size();
    const long stoppedAt = probe.Slices();
    resolver.Start(second.m_spClassroom, 300, 60000);
    ASSERT_TRUE(probe.WaitForLookups(beforeRestart + 1));
    resolver.Stop();

    const auto lookups = probe.Lookups();
    for (std::size_t i = 0; i < beforeRestart; ++i) {
        EXPECT_EQ(lookups[i].name, "first") << i;
        EXPECT_EQ(lookups[i].slice, static_cast<long>(600 * i)) << i;
    }
    EXPECT_EQ(lookups[beforeRestart].name, "second");
    EXPECT_EQ(lookups[beforeRestart].slice, stoppedAt + 3);
}

TEST(Resolver, ANullClassroomIsRefused) {
    CTeacherTestClassroom room;
    CResolverProbe probe;
    CConnectionManager resolver(room.m_spManager, probe.Lookup(), probe.Wait());
    COrluneLogCapture capture;
    resolver.Start(nullptr, 0, 100);
    EXPECT_EQ(capture.Count("ERROR", "CConnectionManager::Start - null classroom"), 1u);
}

}  // namespace
