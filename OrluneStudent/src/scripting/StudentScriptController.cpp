#include "scripting/StudentScriptController.h"

#include "OrluneLogger.h"
#include "queue/OrluneNotificationCenter.h"
#include "QSMBlankScreen.h"
#include "QSMBlockBrowser.h"
#include "QSMDemo.h"
#include "QSMLiveView.h"
#include "windows/StudentJoinViewController.h"
#include "windows/StudentMainViewController.h"
#include "windows/StudentMainWindowController.h"
#include "windows/StudentStatusViewController.h"

namespace orlune {

namespace {

constexpr int kRunning = 2;

}  // namespace

CStudentFeatureStates CStudentFeatureStates::FromSingletons() {
    CStudentFeatureStates states;
    states.demoState = [] { return QSMDemo::sharedInstance()->getState(); };
    states.demoOption = [] { return QSMDemo::sharedInstance()->startDemoOption(); };
    states.attentionState = [] { return QSMBlankScreen::sharedInstance()->getState(); };
    states.lockWebState = [] { return QSMBlockBrowser::sharedInstance()->getState(); };
    states.liveViewState = [] { return QSMLiveView::sharedInstance()->getState(); };
    return states;
}

CStudentScriptController::CStudentScriptController(std::shared_ptr<COrluneNotificationCenter> spCenter,
                                                   WindowAccessor mainWindow, CStudentFeatureStates states)
    : m_spCenter(std::move(spCenter)), m_mainWindow(std::move(mainWindow)), m_states(std::move(states)) {
    if (m_spCenter) {
        m_pConnectedObserver =
            m_spCenter->addObserver("ClassroomConnected", nullptr, [this](const COrluneNotification&) {
                m_bClassConnected = true;
                LogInfo("StudentScriptController -classroomConnected connected");
            });
        m_pDisconnectedObserver =
            m_spCenter->addObserver("ClassroomDisconnected", nullptr, [this](const COrluneNotification&) {
                m_bClassConnected = false;
                LogInfo("StudentScriptController -classroomDisconnected disconnected");
            });
    }
}

CStudentScriptController::~CStudentScriptController() = default;

QVariant CStudentScriptController::performCommand(const QString& strCode, const QString& strArgument) {
    if (strCode == QLatin1String("CLCO")) {
        connectToClassroomForTeacherName(strArgument);
    } else if (strCode == QLatin1String("CLDC")) {
        disconnectFromClassroom();
    } else if (strCode == QLatin1String("isCO")) {
        return isClassroomConnected();
    } else if (strCode == QLatin1String("isDW")) {
        return isDemoWindowedStarted();
    } else if (strCode == QLatin1String("isDF")) {
        return isDemoFullscreenStarted();
    } else if (strCode == QLatin1String("isD ")) {
        return isDemoStarted();
    } else if (strCode == QLatin1String("isAT")) {
        return isAttentionStarted();
    } else if (strCode == QLatin1String("isLW")) {
        return isLockWebStarted();
    } else if (strCode == QLatin1String("isLV")) {
        return isLiveViewStarted();
    }
    return QString(QLatin1String(""));
}

void CStudentScriptController::connectToClassroomForTeacherName(const QString& strName) {
    CStudentMainWindowController* pWindow = m_mainWindow ? m_mainWindow() : nullptr;
    if (pWindow != nullptr) {
        for (CStudentJoinViewController* pRow : pWindow->mainViewController()->tableContents()) {
            if (pRow != nullptr && pRow->getTeacherName() == strName) {
                pRow->joinButtonClicked();
                LogInfo("StudentScriptController -connectToClassroomForTeacherName connecting...");
                return;
            }
        }
    }
    LogInfo("StudentScriptController -connectToClassroomForTeacherName class for teacher " + strName.toStdString() +
            " not found in available classes list.");
}

void CStudentScriptController::disconnectFromClassroom() {
    CStudentMainWindowController* pWindow = m_mainWindow ? m_mainWindow() : nullptr;
    if (pWindow == nullptr) {
        LogInfo("StudentScriptController -disconnectFromClassroom no classroom window; nothing to leave");
        return;
    }
    pWindow->statusView()->leaveButtonClicked();
    LogInfo("StudentScriptController -disconnectFromClassroom disconnecting...");
}

bool CStudentScriptController::runs(const std::function<int()>& state) {
    return state && state() == kRunning;
}

bool CStudentScriptController::answer(const char* pszOperation, bool bValue) {
    LogInfo(std::string("StudentScriptController -") + pszOperation + " returned " + (bValue ? "1" : "0"));
    return bValue;
}

bool CStudentScriptController::isClassroomConnected() {
    return answer("isClassroomConnected", m_bClassConnected);
}

bool CStudentScriptController::isDemoWindowedStarted() {
    const bool bRuns = runs(m_states.demoState);
    return answer("isDemoWindowedStarted", bRuns && m_states.demoOption && m_states.demoOption() != 0);
}

bool CStudentScriptController::isDemoFullscreenStarted() {
    const bool bRuns = runs(m_states.demoState);
    return answer("isDemoFullscreenStarted", bRuns && m_states.demoOption && m_states.demoOption() == 0);
}

bool CStudentScriptController::isDemoStarted() {
    return answer("isDemoStarted", runs(m_states.demoState));
}

bool CStudentScriptController::isAttentionStarted() {
    return answer("isAttentionStarted", runs(m_states.attentionState));
}

bool CStudentScriptController::isLockWebStarted() {
    return answer("isLockWebStarted", runs(m_states.lockWebState));
}

bool CStudentScriptController::isLiveViewStarted() {
    return answer("isLiveViewStarted", runs(m_states.liveViewState));
}

}  // namespace orlune
