#include <gtest/gtest.h>

#include <utility>

#include "FeatureTestFixture.h"
#include "OrluneFeatureControl.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageType.h"

namespace {

using Ids = std::vector<std::string>;

struct TargetCase {
    const char* szName;
    std::vector<CTestStudent> vecStudents;
    Ids vecControl;
    Ids vecWakeOnLAN;
};

// Control commands go to connected students only (a disconnected student's
// MCS id is stale); Wake-on-LAN exists for computers that are off.
const TargetCase kTargetCases[] = {
    {"Selection", {{kC, true, false}, {kB, true, true}, {kA, false, true}}, {kB}, {kB, kC}},
    {"NoSelectionTakesEveryone", {{kC, false, false}, {kB, false, true}, {kA, false, true}}, {kA, kB}, {kA, kB, kC}},
    {"SelectedAllOff", {{kB, true, false}, {kA, false, true}}, {}, {kB}},
    {"EmptyClassroom", {}, {}, {}},
};

class OneShotTargets : public FeatureTest, public testing::WithParamInterface<TargetCase> {};

TEST_P(OneShotTargets, EachRunHandsOneCommandAndStaysStopped) {
    SetClassroom(GetParam().vecStudents);
    auto spControl = Make(orlune::eFeatureControl);
    auto spWake = Make(orlune::eFeatureWakeOnLAN);
    // With nobody to send to, a run still hands its command on, with no
    // students, and says nothing.
    COrluneLogCapture log;
    EXPECT_TRUE(spControl->Run());
    EXPECT_TRUE(spWake->Run());
    EXPECT_EQ(log.CountContaining("ERROR", ""), 0u);
    EXPECT_EQ(spControl->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_EQ(spWake->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    std::vector<CCommandRecord> expected;
    for (const auto& [eType, vecIds] : {std::pair{orlune::eFeatureControl, GetParam().vecControl},
                                        std::pair{orlune::eFeatureWakeOnLAN, GetParam().vecWakeOnLAN}}) {
        CCommandRecord record;
        record.eType = eType;
        record.vecUserIds = vecIds;
        expected.push_back(record);
    }
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t n = 0; n < records.size(); ++n) {
        EXPECT_EQ(records[n].eType, expected[n].eType);
        EXPECT_EQ(records[n].vecUserIds, expected[n].vecUserIds);
        ASSERT_TRUE(records[n].spMessage);
        EXPECT_EQ(records[n].spMessage->GetMsgType(),
                  expected[n].eType == orlune::eFeatureControl ? orlune::eControl : orlune::eEventWakeOnLAN);
    }
    // The targets are not kept.
    EXPECT_TRUE(HeldIds(*spControl).empty());
    EXPECT_TRUE(HeldIds(*spWake).empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, OneShotTargets, testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.szName); });

TEST_F(FeatureTest, ControlSendsStoredCommandAndRefusesUnknownValues) {
    SetClassroom({{kA, false, true}});
    auto spControl = Make<COrluneFeatureControl>(orlune::eFeatureControl);
    EXPECT_EQ(spControl->GetControlType(), orlune::eControlShutDown);
    ASSERT_TRUE(spControl->Run());
    EXPECT_TRUE(spControl->SetControlType(orlune::eControlLogOff));
    ASSERT_TRUE(spControl->Run());
    {
        COrluneLogCapture log;
        EXPECT_FALSE(spControl->SetControlType(static_cast<orlune::ControlCommand>(3)));
        EXPECT_EQ(log.Count("ERROR", "COrluneFeatureControl::SetControlType - invalid control command 3."), 1u);
    }
    EXPECT_EQ(spControl->GetControlType(), orlune::eControlLogOff);
    EXPECT_TRUE(spControl->SetControlType(orlune::eControlRestart));
    ASSERT_TRUE(spControl->Run());

    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 3u);
    const orlune::ControlCommand expected[] = {orlune::eControlShutDown, orlune::eControlLogOff,
                                               orlune::eControlRestart};
    for (std::size_t n = 0; n < 3; ++n) {
        auto spMessage = std::dynamic_pointer_cast<COrluneMessageControl>(records[n].spMessage);
        ASSERT_TRUE(spMessage) << n;
        EXPECT_EQ(spMessage->m_eControlCommand, expected[n]) << n;
    }
}

TEST_F(FeatureTest, OneShotRefusalsAndStop) {
    SetClassroom({{kA, false, true}});
    m_spClassroom->m_bFailQueries = true;
    auto spNoTeacher = std::dynamic_pointer_cast<COrluneFeatureBase>(
        COrluneFeatureFactory::Create(orlune::eFeatureControl, nullptr, m_spClassroom));
    auto spNoClassroom = std::dynamic_pointer_cast<COrluneFeatureBase>(
        COrluneFeatureFactory::Create(orlune::eFeatureWakeOnLAN, m_spTeacher, nullptr));
    auto spFailing = Make(orlune::eFeatureControl);
    COrluneLogCapture log;
    EXPECT_FALSE(spNoTeacher->Run());
    EXPECT_FALSE(spNoClassroom->Run());
    EXPECT_FALSE(spFailing->Run());
    EXPECT_TRUE(spFailing->Stop());
    EXPECT_TRUE(spNoClassroom->Stop());
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureControl::Run - teacher manager object is invalid."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureWakeOnLAN::SetupUsers - null classroom object."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureControl::SetupUsers - failed to get classroom users."), 1u);
    EXPECT_EQ(m_spTeacher->Count(), 0u);
}

TEST_F(FeatureTest, OneShotRunResultIsTheTeacherManagers) {
    SetClassroom({{kA, false, true}});
    auto spWake = Make(orlune::eFeatureWakeOnLAN);
    m_spTeacher->SetStartResult(false);
    EXPECT_FALSE(spWake->Run());
    EXPECT_EQ(spWake->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
}

}  // namespace
