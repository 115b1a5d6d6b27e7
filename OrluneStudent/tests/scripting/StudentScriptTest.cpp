#include <gtest/gtest.h>

#include <QVariant>

#include <map>

#include "OrluneLogCapture.h"
#include "queue/OrluneNotificationCenter.h"
#include "hub/StudentClassroomManager.h"
#include "windows/StudentJoinViewController.h"
#include "windows/StudentMainViewController.h"
#include "windows/StudentMainWindowController.h"
#include "scripting/StudentScriptController.h"

using namespace orlune;
using Hub = CStudentClassroomManager;

namespace {

// States the questions read, as the test sets them.
struct CStates {
    int nDemo = 0;
    std::int64_t nDemoOption = 0;
    int nAttention = 0;
    int nLockWeb = 0;
    int nLiveView = 0;

    CStudentFeatureStates Make() {
        CStudentFeatureStates states;
        states.demoState = [this] { return nDemo; };
        states.demoOption = [this] { return nDemoOption; };
        states.attentionState = [this] { return nAttention; };
        states.lockWebState = [this] { return nLockWeb; };
        states.liveViewState = [this] { return nLiveView; };
        return states;
    }
};

class StudentScriptTest : public testing::Test {
protected:
    void SetUp() override {
        m_pWindow = std::make_unique<CStudentMainWindowController>(m_spCenter);
        m_pController = std::make_unique<CStudentScriptController>(
            m_spCenter, [this] { return m_bWithWindow ? m_pWindow.get() : nullptr; }, m_states.Make());
        m_pJoinObserver =
            m_spCenter->addObserver(Hub::kStudentJoinRequest, nullptr, [this](const COrluneNotification& note) {
                m_vecJoins.push_back(note.mapInfo.value(Hub::kClassroomId).toString().toStdString());
            });
        m_pLeaveObserver = m_spCenter->addObserver(Hub::kStudentLeaveRequest, nullptr,
                                                   [this](const COrluneNotification&) { ++m_nLeaves; });
    }

    void Add(const char* pszId, const char* pszName, const char* pszTeacher) {
        m_spCenter->post(Hub::kAddClassroom, this,
                         {{Hub::kClassroomId, QString::fromUtf8(pszId)},
                          {Hub::kClassroomName, QString::fromUtf8(pszName)},
                          {Hub::kTeacherName, QString::fromUtf8(pszTeacher)}});
    }

    QVariant Run(const char* pszCode, const QString& strArgument = {}) {
        return m_pController->performCommand(QString::fromLatin1(pszCode), strArgument);
    }

    static bool IsEmptyString(const QVariant& value) {
        return value.typeId() == QMetaType::QString && value.toString().isEmpty();
    }

    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    CStates m_states;
    bool m_bWithWindow = true;
    std::unique_ptr<CStudentMainWindowController> m_pWindow;
    std::unique_ptr<CStudentScriptController> m_pController;
    std::unique_ptr<COrluneObserverToken> m_pJoinObserver;
    std::unique_ptr<COrluneObserverToken> m_pLeaveObserver;
    std::vector<std::string> m_vecJoins;
    int m_nLeaves = 0;
};

TEST_F(StudentScriptTest, JoinTakesTheFirstRowInListOrderForASharedTeacherName) {
    Add("id-z", "Zoology", "Ms Lane");
    Add("id-a", "Art", "Ms Lane");
    Add("id-m", "Maths", "Mr Ode");
    std::string strFirst;
    for (const auto* pRow : m_pWindow->mainViewController()->tableContents()) {
        if (pRow->getTeacherName() == QLatin1String("Ms Lane")) {
            strFirst = pRow->getClassroomId().toStdString();
            break;
        }
    }
    ASSERT_FALSE(strFirst.empty());
    COrluneLogCapture capture;
    EXPECT_TRUE(IsEmptyString(Run("CLCO", QStringLiteral("Ms Lane"))));
    EXPECT_EQ(m_vecJoins, std::vector<std::string>{strFirst});
    EXPECT_EQ(capture.Count("INFO", "StudentScriptController -connectToClassroomForTeacherName connecting..."), 1u);
}

TEST_F(StudentScriptTest, JoinOfAnUnknownTeacherOnlyLogs) {
    Add("id-m", "Maths", "Mr Ode");
    COrluneLogCapture capture;
    // Exact comparison: case and blanks matter.
    EXPECT_TRUE(IsEmptyString(Run("CLCO", QStringLiteral("mr ode"))));
    EXPECT_TRUE(m_vecJoins.empty());
    EXPECT_EQ(capture.Count("INFO",
                            "StudentScriptController -connectToClassroomForTeacherName class for teacher mr ode not "
                            "found in available classes list."),
              1u);
}

TEST_F(StudentScriptTest, IsConnectedStaysFalseAfterAJoinUntilTheHubSaysConnected) {
    Add("id-m", "Maths", "Mr Ode");
    Run("CLCO", QStringLiteral("Mr Ode"));
    EXPECT_EQ(Run("isCO"), QVariant(false));
    COrluneLogCapture capture;
    m_spCenter->post(Hub::kClassroomConnected, this);
    EXPECT_EQ(Run("isCO"), QVariant(true));
    m_spCenter->post(Hub::kClassroomDisconnected, this);
    EXPECT_EQ(Run("isCO"), QVariant(false));
    EXPECT_EQ(capture.Count("INFO", "StudentScriptController -classroomConnected connected"), 1u);
    EXPECT_EQ(capture.Count("INFO", "StudentScriptController -classroomDisconnected disconnected"), 1u);
    EXPECT_EQ(capture.Count("INFO", "StudentScriptController -isClassroomConnected returned 1"), 1u);
    EXPECT_EQ(capture.Count("INFO", "StudentScriptController -isClassroomConnected returned 0"), 1u);
}

TEST_F(StudentScriptTest, LeaveActsAsTheLeaveButton) {
    COrluneLogCapture capture;
    EXPECT_TRUE(IsEmptyString(Run("CLDC")));
    EXPECT_EQ(m_nLeaves, 1);
    EXPECT_EQ(capture.Count("INFO", "StudentScriptController -disconnectFromClassroom disconnecting..."), 1u);
}

TEST_F(StudentScriptTest, WithoutMainWindowJoinIsNotFoundAndLeaveOnlyLogs) {
    Add("id-m", "Maths", "Mr Ode");
    m_bWithWindow = false;
    COrluneLogCapture capture;
    EXPECT_TRUE(IsEmptyString(Run("CLCO", QStringLiteral("Mr Ode"))));
    EXPECT_TRUE(IsEmptyString(Run("CLDC")));
    EXPECT_TRUE(m_vecJoins.empty());
    EXPECT_EQ(m_nLeaves, 0);
    EXPECT_EQ(capture.CountContaining("INFO", "class for teacher Mr Ode not found"), 1u);
    EXPECT_EQ(capture.CountContaining("INFO", "-disconnectFromClassroom no classroom window"), 1u);
}

TEST_F(StudentScriptTest, UnknownCodesAnswerAnEmptyStringAndDoNothing) {
    Add("id-m", "Maths", "Mr Ode");
    m_states.nDemo = 2;
    for (const char* pszCode : {"isd ", "isD", "isDWW", "", "CLC", "clco", "CLCOX", "Test"}) {
        SCOPED_TRACE(pszCode);
        EXPECT_TRUE(IsEmptyString(Run(pszCode, QStringLiteral("Mr Ode"))));
    }
    EXPECT_TRUE(m_vecJoins.empty());
    EXPECT_EQ(m_nLeaves, 0);
}

struct CQuestionCase {
    int nDemo;
    std::int64_t nOption;
    std::map<std::string, bool> answers;
};

class StudentScriptQuestionTest : public StudentScriptTest, public testing::WithParamInterface<CQuestionCase> {};

TEST_P(StudentScriptQuestionTest, DemoQuestionsFollowStateAndOption) {
    const CQuestionCase& entry = GetParam();
    m_states.nDemo = entry.nDemo;
    m_states.nDemoOption = entry.nOption;
    for (const auto& [strCode, bAnswer] : entry.answers) {
        SCOPED_TRACE(strCode);
        EXPECT_EQ(Run(strCode.c_str()), QVariant(bAnswer));
    }
}

INSTANTIATE_TEST_SUITE_P(States, StudentScriptQuestionTest,
                         testing::Values(CQuestionCase{0, 0, {{"isD ", false}, {"isDW", false}, {"isDF", false}}},
                                         CQuestionCase{1, 1, {{"isD ", false}, {"isDW", false}, {"isDF", false}}},
                                         CQuestionCase{3, 0, {{"isD ", false}, {"isDW", false}, {"isDF", false}}},
                                         CQuestionCase{2, 0, {{"isD ", true}, {"isDW", false}, {"isDF", true}}},
                                         CQuestionCase{2, 1, {{"isD ", true}, {"isDW", true}, {"isDF", false}}},
                                         CQuestionCase{2, 2, {{"isD ", true}, {"isDW", true}, {"isDF", false}}}));

TEST_F(StudentScriptTest, FeatureQuestionsAnswerTrueOnlyWhileRunning) {
    struct CFeature {
        const char* pszCode;
        int CStates::*pState;
        const char* pszOperation;
    };
    for (const CFeature& feature : {CFeature{"isAT", &CStates::nAttention, "isAttentionStarted"},
                                    CFeature{"isLW", &CStates::nLockWeb, "isLockWebStarted"},
                                    CFeature{"isLV", &CStates::nLiveView, "isLiveViewStarted"}}) {
        SCOPED_TRACE(feature.pszCode);
        COrluneLogCapture capture;
        for (int nState : {0, 1, 3}) {
            m_states.*feature.pState = nState;
            EXPECT_EQ(Run(feature.pszCode), QVariant(false));
        }
        m_states.*feature.pState = 2;
        EXPECT_EQ(Run(feature.pszCode), QVariant(true));
        m_states.*feature.pState = 0;
        const std::string strPrefix = std::string("StudentScriptController -") + feature.pszOperation + " returned ";
        EXPECT_EQ(capture.Count("INFO", strPrefix + "0"), 3u);
        EXPECT_EQ(capture.Count("INFO", strPrefix + "1"), 1u);
    }
}

}  // namespace
