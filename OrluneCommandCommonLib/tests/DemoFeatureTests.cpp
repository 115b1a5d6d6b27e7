#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "FeatureTestFixture.h"
#include "OrluneFeatureDemo.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageType.h"

namespace {

using Ids = std::vector<std::string>;

class DemoTest : public FeatureTest {
protected:
    void SetUp() override {
        SetClassroom({{kA, true, true}, {kB, true, true}, {kC, false, true}});
        m_spDemo = Make<COrluneFeatureDemo>(orlune::eFeatureDemo);
        ASSERT_TRUE(m_spDemo);
    }

    // The option a start or a preferences change carries; -1 for no command.
    static int OptionOf(const std::shared_ptr<COrluneMessageBase>& spMessage) {
        if (auto spStart = std::dynamic_pointer_cast<COrluneMessageDemoStart>(spMessage)) {
            return spStart->m_nDisplayOption;
        }
        if (auto spPreferences = std::dynamic_pointer_cast<COrluneMessageDemoSetPreferences>(spMessage)) {
            return spPreferences->m_nDisplayOption;
        }
        return -1;
    }

    std::shared_ptr<COrluneFeatureDemo> m_spDemo;
};

// One step of the application: Initialize with an option (or not), then Run.
struct DemoStep {
    int nInitialize;  // -1: no Initialize before this Run
    int nSecondInitialize;
    orlune::MessageType eExpected;  // 0: no command message
    int nExpectedOption;
};

struct DemoCase {
    const char* szName;
    std::vector<DemoStep> vecSteps;
};

const DemoCase kDemoCases[] = {
    {"NoInitializeNoMessage", {{-1, -1, static_cast<orlune::MessageType>(0), -1}}},
    {"FirstInitializeStarts", {{1, -1, orlune::eDemoStart, 1}}},
    {"LaterInitializeChangesOnceThenStartsAgain",
     {{1, -1, orlune::eDemoStart, 1}, {0, -1, orlune::eDemoSetPreferences, 0}, {-1, -1, orlune::eDemoStart, 0}}},
    {"TwoInitializeBeforeRunOneChangeWithLast",
     {{1, -1, orlune::eDemoStart, 1}, {0, 2, orlune::eDemoSetPreferences, 2}, {-1, -1, orlune::eDemoStart, 2}}},
};

class DemoModes : public DemoTest, public testing::WithParamInterface<DemoCase> {};

TEST_P(DemoModes, CommandFollowsInitializeCalls) {
    std::size_t nRecords = 0;
    for (const DemoStep& step : GetParam().vecSteps) {
        if (step.nInitialize >= 0) {
            m_spDemo->Initialize(static_cast<IDemoData::eDisplayOption>(step.nInitialize), 0);
        }
        if (step.nSecondInitialize >= 0) {
            m_spDemo->Initialize(static_cast<IDemoData::eDisplayOption>(step.nSecondInitialize), 0);
        }
        EXPECT_EQ(m_spDemo->Run(), step.eExpected != 0);
        // A start without a command is undone.
        EXPECT_EQ(m_spDemo->GetRunningState(),
                  static_cast<std::uint32_t>(step.eExpected != 0 ? orlune::eStarted : orlune::eStopped));
        const auto records = m_spTeacher->Records();
        ASSERT_EQ(records.size(), ++nRecords);
        EXPECT_EQ(records.back().vecUserIds, (Ids{kA, kB}));
        if (step.eExpected == 0) {
            EXPECT_FALSE(records.back().spMessage);
        } else {
            ASSERT_TRUE(records.back().spMessage);
            EXPECT_EQ(records.back().spMessage->GetMsgType(), step.eExpected);
            EXPECT_EQ(OptionOf(records.back().spMessage), step.nExpectedOption);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DemoModes, testing::ValuesIn(kDemoCases),
                         [](const auto& info) { return std::string(info.param.szName); });

TEST_F(DemoTest, StartCarriesOptionIndexAndObjectsDemoId) {
    m_spDemo->Initialize(IDemoData::eWindow, 3);
    ASSERT_TRUE(m_spDemo->Run());
    auto spStart = std::dynamic_pointer_cast<COrluneMessageDemoStart>(m_spTeacher->Records()[0].spMessage);
    ASSERT_TRUE(spStart);
    EXPECT_EQ(spStart->m_nDisplayOption, 1u);
    EXPECT_EQ(spStart->m_nDisplayIndex, 3u);
    EXPECT_EQ(spStart->m_nDemoId, m_spDemo->GetDemoId());
    EXPECT_EQ(spStart->m_nSenderId, 0u);
    EXPECT_EQ(spStart->m_nSenderPort, 0u);
    EXPECT_EQ(m_spDemo->GetDisplayIndex(), 3u);
    IDemoData::eDisplayOption eOption = IDemoData::eFullScreen;
    EXPECT_TRUE(m_spDemo->GetDisplayOption(eOption));
    EXPECT_EQ(eOption, IDemoData::eWindow);
}

TEST_F(DemoTest, OptionOutsideTheEnumerationIsSentAsItsLow16Bits) {
    m_spDemo->Initialize(static_cast<IDemoData::eDisplayOption>(0x00010007), 0);
    std::shared_ptr<COrluneMessageBase> spMessage;
    ASSERT_TRUE(m_spDemo->GetCommandMessage(spMessage));
    EXPECT_EQ(OptionOf(spMessage), 7);
}

TEST_F(DemoTest, LateStudentAlwaysGetsTheStartAndAPendingChangeStaysPending) {
    m_spDemo->Initialize(IDemoData::eWindow, 0);
    ASSERT_TRUE(m_spDemo->Run());
    m_spDemo->Initialize(IDemoData::eFullScreen, 0);  // a change is pending
    EXPECT_TRUE(m_spDemo->AddUser(MakeStudent({kD, false, true})));
    EXPECT_TRUE(m_spDemo->AddUser(Student(kA)));  // held: an empty late start
    ASSERT_TRUE(m_spDemo->Run());

    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].vecUserIds, Ids{kD});
    ASSERT_TRUE(records[1].spMessage);
    EXPECT_EQ(records[1].spMessage->GetMsgType(), orlune::eDemoStart);
    EXPECT_EQ(OptionOf(records[1].spMessage), 0);  // the current option
    EXPECT_TRUE(records[2].vecUserIds.empty());
    EXPECT_EQ(records[2].spMessage->GetMsgType(), orlune::eDemoStart);
    EXPECT_EQ(records[3].spMessage->GetMsgType(), orlune::eDemoSetPreferences);
    EXPECT_EQ(records[3].vecUserIds, (Ids{kA, kB, kD}));
}

TEST_F(DemoTest, RunBeforeAnyInitializeLeavesTheDemoStopped) {
    ASSERT_FALSE(m_spDemo->Run());  // no command to send
    EXPECT_EQ(m_spDemo->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_TRUE(HeldIds(*m_spDemo).empty());
    // A student who joins now is not late-started into a demo that never ran.
    EXPECT_TRUE(m_spDemo->AddUser(MakeStudent({kD, false, true})));
    EXPECT_EQ(m_spTeacher->Count(), 1u);
}

TEST_F(DemoTest, RunOnRunningDemoWithoutStudentsFails) {
    m_spDemo->Initialize(IDemoData::eWindow, 0);
    ASSERT_TRUE(m_spDemo->Run());
    m_spDemo->RemoveAllUsers();
    COrluneLogCapture log;
    EXPECT_FALSE(m_spDemo->Run());
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureDemo::Run - get users failed."), 1u);
    EXPECT_EQ(m_spDemo->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarted));
}

TEST_F(DemoTest, StopKeepsSettingsAndRefusesWhenNotStarted) {
    COrluneLogCapture log;
    EXPECT_FALSE(m_spDemo->Stop());
    m_spDemo->Initialize(IDemoData::eWindow, 2);
    ASSERT_TRUE(m_spDemo->Run());
    ASSERT_TRUE(m_spDemo->Stop());
    EXPECT_EQ(m_spDemo->GetDisplayIndex(), 2u);
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].eKind, CCommandRecord::eStop);
    EXPECT_EQ(records[1].eType, orlune::eFeatureDemo);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureDemo::Stop - feature isn't running."), 1u);
}

TEST_F(DemoTest, TeacherManagerCheckComesFirst) {
    auto spDemo = std::dynamic_pointer_cast<COrluneFeatureBase>(
        COrluneFeatureFactory::Create(orlune::eFeatureDemo, nullptr, m_spClassroom));
    COrluneLogCapture log;
    EXPECT_FALSE(spDemo->Run());
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureDemo::Run - teacher manager object is invalid."), 1u);
    EXPECT_EQ(spDemo->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
}

// Run by the test below in processes of their own: prints the id a fresh
// process gives its first demo.
TEST(DemoIdProcess, DISABLED_PrintsTheFirstDemoIdOfAFreshProcess) {
    const COrluneFeatureDemo demo(nullptr, nullptr);
    std::cout << "demo id " << demo.GetDemoId() << std::endl;
}

// The first demo id of a fresh process, or 0 when the process did not say.
std::uint32_t FirstDemoIdOfAFreshProcess() {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self +
                                "' --gtest_filter=DemoIdProcess.DISABLED_PrintsTheFirstDemoIdOfAFreshProcess "
                                "--gtest_also_run_disabled_tests 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return 0;
    }
    std::uint32_t id = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text(line);
        if (text.rfind("demo id ", 0) == 0) {
            id = static_cast<std::uint32_t>(std::stoul(text.substr(8)));
        }
    }
    ::pclose(pipe);
    return id;
}

// Demo ids must not repeat from one run of the teacher to the next: a
// receiver of an earlier demo would be admitted to the next one. Unseeded,
// a generator gives every fresh process the same ids.
TEST(DemoId, EveryFreshProcessDrawsIdsOfItsOwn) {
    std::set<std::uint32_t> firsts;
    for (int run = 0; run < 3; ++run) {
        const std::uint32_t id = FirstDemoIdOfAFreshProcess();
        ASSERT_NE(id, 0u) << "run " << run;
        firsts.insert(id);
    }
    EXPECT_EQ(firsts.size(), 3u);
    // Within one process too, every demo object has an id of its own, and
    // none is the showcase's 0.
    std::set<std::uint32_t> ids;
    for (int n = 0; n < 16; ++n) {
        const COrluneFeatureDemo demo(nullptr, nullptr);
        EXPECT_NE(demo.GetDemoId(), 0u);
        ids.insert(demo.GetDemoId());
    }
    EXPECT_EQ(ids.size(), 16u);
}

}  // namespace
