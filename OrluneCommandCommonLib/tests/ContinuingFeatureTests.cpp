#include <gtest/gtest.h>

#include "FeatureTestFixture.h"
#include "OrluneFeatureBlankScreen.h"
#include "OrluneFeatureBlockWeb.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageBlankScreenImage.h"
#include "OrluneMessageBlankScreenText.h"
#include "OrluneMessageLiveViewStart.h"
#include "OrluneMessageType.h"

namespace {

using Ids = std::vector<std::string>;

TEST_F(FeatureTest, WebBlockingRunStartsCommandForItsStudents) {
    SetClassroom({{kB, false, true}, {kA, false, true}, {kC, false, false}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    ASSERT_TRUE(spFeature->Run());
    EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarted));
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].eKind, CCommandRecord::eStart);
    EXPECT_EQ(records[0].eType, orlune::eFeatureBlockWeb);
    EXPECT_EQ(records[0].spFeature, std::static_pointer_cast<IOrluneFeature>(spFeature));
    EXPECT_EQ(records[0].vecUserIds, (Ids{kA, kB}));
    ASSERT_TRUE(records[0].spMessage);
    EXPECT_EQ(records[0].spMessage->GetMsgType(), orlune::eWebFilterStart);
}

TEST_F(FeatureTest, WebBlockingLateStartNamesOnlyTheNewStudentsEvenNone) {
    SetClassroom({{kA, false, true}, {kB, false, false}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    ASSERT_TRUE(spFeature->Run());
    auto spLate = MakeStudent({kC, false, true});
    auto spDisconnected = Student(kB);

    EXPECT_TRUE(spFeature->AddUser(spLate));
    EXPECT_TRUE(spFeature->AddUser(spLate));          // held already
    EXPECT_TRUE(spFeature->AddUser(spDisconnected));  // not connected
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].vecUserIds, Ids{kC});
    EXPECT_EQ(records[1].spMessage->GetMsgType(), orlune::eWebFilterStart);
    EXPECT_TRUE(records[2].vecUserIds.empty());
    EXPECT_TRUE(records[3].vecUserIds.empty());
    EXPECT_EQ(HeldIds(*spFeature), (Ids{kA, kC}));
}

TEST_F(FeatureTest, LiveViewStartCarriesQualityAndRateAndLateStudentsGetNothing) {
    SetClassroom({{kA, false, true}});
    auto spFeature = Make(orlune::eFeatureLiveView);
    ASSERT_TRUE(spFeature->Run());
    EXPECT_TRUE(spFeature->AddUser(MakeStudent({kB, false, true})));
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 1u);
    auto spStart = std::dynamic_pointer_cast<COrluneMessageLiveViewStart>(records[0].spMessage);
    ASSERT_TRUE(spStart);
    EXPECT_EQ(spStart->m_nCompression, 80u);
    EXPECT_EQ(spStart->m_nMaxFPS, 1u);
    // The late student is a member all the same, so the stop reaches it.
    ASSERT_TRUE(spFeature->Stop());
    EXPECT_EQ(m_spTeacher->Records().back().vecUserIds, (Ids{kA, kB}));
}

TEST_F(FeatureTest, CommandMessageIsNewOnEveryCall) {
    for (auto eType : {orlune::eFeatureBlockWeb, orlune::eFeatureLiveView, orlune::eFeatureBlankScreen,
                       orlune::eFeatureControl, orlune::eFeatureWakeOnLAN}) {
        auto spFeature = Make(eType);
        std::shared_ptr<COrluneMessageBase> spFirst, spSecond;
        ASSERT_TRUE(spFeature->GetCommandMessage(spFirst)) << eType;
        ASSERT_TRUE(spFeature->GetCommandMessage(spSecond)) << eType;
        EXPECT_NE(spFirst, spSecond) << eType;
    }
}

TEST_F(FeatureTest, ContinuingRunRefusals) {
    SetClassroom({{kA, true, false}, {kB, false, true}});
    auto spNoStudents = Make(orlune::eFeatureBlockWeb);
    auto spNoTeacher = std::dynamic_pointer_cast<COrluneFeatureBase>(
        COrluneFeatureFactory::Create(orlune::eFeatureLiveView, nullptr, m_spClassroom));
    COrluneLogCapture log;
    EXPECT_FALSE(spNoStudents->Run());
    EXPECT_FALSE(spNoTeacher->Run());
    EXPECT_FALSE(spNoStudents->Stop());
    EXPECT_EQ(spNoStudents->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_EQ(spNoTeacher->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBlockWeb::Run - setup users failed."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureLiveView::Run - teacher manager object is invalid."), 1u);
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBlockWeb::Stop - feature isn't running."), 1u);
    EXPECT_EQ(m_spTeacher->Count(), 0u);
}

TEST_F(FeatureTest, RefusedStartLeavesFeatureAsItWas) {
    SetClassroom({{kA, false, true}, {kB, false, true}});
    auto spFeature = Make(orlune::eFeatureBlockWeb);
    spFeature->AddUser(Student(kB));  // held before the start
    m_spTeacher->SetStartResult(false);
    EXPECT_FALSE(spFeature->Run());
    EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_EQ(HeldIds(*spFeature), Ids{kB});
    {
        COrluneLogCapture log;
        EXPECT_FALSE(spFeature->Stop());
        EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBlockWeb::Stop - feature isn't running."), 1u);
    }
    m_spTeacher->SetStartResult(true);
    ASSERT_TRUE(spFeature->Run());
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].eKind, CCommandRecord::eStart);
    EXPECT_EQ(records[1].vecUserIds, (Ids{kA, kB}));
}

TEST_F(FeatureTest, StopWithoutTeacherManagerStaysStarted) {
    SetClassroom({{kA, false, true}});
    auto spTeacher = std::make_shared<CRecordingTeacherManager>();
    auto spFeature = std::dynamic_pointer_cast<COrluneFeatureBase>(
        COrluneFeatureFactory::Create(orlune::eFeatureBlankScreen, spTeacher, m_spClassroom));
    ASSERT_TRUE(spFeature->Run());
    spTeacher.reset();
    COrluneLogCapture log;
    EXPECT_FALSE(spFeature->Stop());
    EXPECT_EQ(spFeature->GetRunningState(), static_cast<std::uint32_t>(orlune::eStarted));
    EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBlankScreen::Stop - teacher manager object is invalid."), 1u);
}

TEST_F(FeatureTest, FeatureNotOwnedBySharedPointerCannotHandItselfOut) {
    SetClassroom({{kA, false, true}});
    COrluneFeatureBlockWeb feature(m_spTeacher, m_spClassroom);
    COrluneLogCapture log;
    EXPECT_FALSE(feature.Run());
    EXPECT_EQ(feature.GetRunningState(), static_cast<std::uint32_t>(orlune::eStopped));
    EXPECT_TRUE(HeldIds(feature).empty());
    feature.SetStarted();
    EXPECT_FALSE(feature.AddUser(MakeStudent({kB, false, true})));
    EXPECT_FALSE(feature.Stop());
    EXPECT_EQ(log.CountContaining("ERROR", "Exception caught: {"), 3u);
    EXPECT_EQ(m_spTeacher->Count(), 0u);
}

struct BlankScreenCase {
    const char* szName;
    void (*configure)(COrluneFeatureBlankScreen&);
    orlune::MessageType eExpected;
};

const BlankScreenCase kBlankScreenCases[] = {
    {"DefaultIsImageWithEmptyName", [](COrluneFeatureBlankScreen&) {}, orlune::eBlankScreenImage},
    {"ImageWithEmptyName", [](COrluneFeatureBlankScreen& f) { f.InitializeWithImage(u""); }, orlune::eBlankScreenImage},
    {"Text",
     [](COrluneFeatureBlankScreen& f) {
         f.InitializeWithText(u"Eyes front", u"Helvetica", 24, 0x0000FF, 0xFFFFFF, orlune::eAlignCenter, true, false,
                              true);
     },
     orlune::eBlankScreenText},
    {"TextThenImage",
     [](COrluneFeatureBlankScreen& f) {
         f.InitializeWithText(u"x", u"y", 1, 2, 3, orlune::eAlignRight, true, true, true);
         f.InitializeWithImage(u"");
     },
     orlune::eBlankScreenImage},
};

class BlankScreenTable : public FeatureTest, public testing::WithParamInterface<BlankScreenCase> {};

TEST_P(BlankScreenTable, RunSendsMessageOfLastInitialiser) {
    SetClassroom({{kA, false, true}});
    auto spFeature = Make<COrluneFeatureBlankScreen>(orlune::eFeatureBlankScreen);
    GetParam().configure(*spFeature);
    ASSERT_TRUE(spFeature->Run());
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0].spMessage);
    ASSERT_EQ(records[0].spMessage->GetMsgType(), GetParam().eExpected);
    if (auto spImage = std::dynamic_pointer_cast<COrluneMessageBlankScreenImage>(records[0].spMessage)) {
        EXPECT_EQ(spImage->m_strFileName, u"");
    }
    if (auto spText = std::dynamic_pointer_cast<COrluneMessageBlankScreenText>(records[0].spMessage)) {
        EXPECT_EQ(spText->m_strText, u"Eyes front");
        EXPECT_EQ(spText->m_strFontName, u"Helvetica");
        EXPECT_EQ(spText->m_nFontSize, 24);
        EXPECT_EQ(spText->m_nTextColor, 0x0000FFu);
        EXPECT_EQ(spText->m_nBackColor, 0xFFFFFFu);
        EXPECT_EQ(spText->m_eTextAlign, orlune::eAlignCenter);
        EXPECT_TRUE(spText->m_bBold);
        EXPECT_FALSE(spText->m_bUnderline);
        EXPECT_TRUE(spText->m_bItalic);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BlankScreenTable, testing::ValuesIn(kBlankScreenCases),
                         [](const auto& info) { return std::string(info.param.szName); });

TEST_F(FeatureTest, BlankScreenFileNameEndsAtFirstNul) {
    auto spFeature = Make<COrluneFeatureBlankScreen>(orlune::eFeatureBlankScreen);
    spFeature->InitializeWithImage(std::u16string(u"pic.png\0tail", 12));
    std::shared_ptr<COrluneMessageBase> spMessage;
    ASSERT_TRUE(spFeature->GetCommandMessage(spMessage));
    auto spImage = std::dynamic_pointer_cast<COrluneMessageBlankScreenImage>(spMessage);
    ASSERT_TRUE(spImage);
    EXPECT_EQ(spImage->m_strFileName, u"pic.png");
}

TEST_F(FeatureTest, BlankScreenInitialiserWhileRunningReachesOnlyLaterStudents) {
    SetClassroom({{kA, false, true}});
    auto spFeature = Make<COrluneFeatureBlankScreen>(orlune::eFeatureBlankScreen);
    ASSERT_TRUE(spFeature->Run());
    spFeature->InitializeWithText(u"Later", u"", 0, 0, 0, orlune::eAlignLeft, false, false, false);
    {
        COrluneLogCapture log;
        EXPECT_FALSE(spFeature->Run());
        EXPECT_EQ(log.Count("ERROR", "COrluneFeatureBlankScreen::Run - feature already running."), 1u);
    }
    EXPECT_TRUE(spFeature->AddUser(MakeStudent({kB, false, true})));
    const auto records = m_spTeacher->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].spMessage->GetMsgType(), orlune::eBlankScreenImage);
    EXPECT_EQ(records[1].spMessage->GetMsgType(), orlune::eBlankScreenText);
    EXPECT_EQ(records[1].vecUserIds, Ids{kB});
}

}  // namespace
