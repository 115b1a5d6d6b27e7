#include "scripting/TeacherScriptController.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <string>

#include "IDisplay.h"
#include "OrluneCollectionView.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "grid/StudentCollectionController.h"
#include "hub/TeacherClassroomActionsDelegate.h"
#include "hub/TeacherClassroomManagerDelegate.h"
#include "mainwindow/TeacherMainWindowController.h"

namespace orlune {

namespace {

std::string Prefix(const char* pszOperation) {
    return std::string("TeacherScriptController -") + pszOperation;
}

int PlatformDisplayCount() {
    const auto spDisplay = Platform::CreateDisplayObj(0);
    return spDisplay ? spDisplay->GetAvailableSourcesCount() : 0;
}

// The grid's item list as the main window shows it (null: no grid view).
OrluneCollectionView* GridView(TeacherMainWindowController* pWindow) {
    const auto spGrid = std::dynamic_pointer_cast<StudentCollectionController>(
        pWindow != nullptr ? pWindow->getStudentCollectionController() : nullptr);
    return spGrid ? spGrid->thumbnailsColView() : nullptr;
}

}  // namespace

TeacherScriptController::TeacherScriptController(DisplayCounter countDisplays)
    : m_countDisplays(countDisplays ? std::move(countDisplays) : DisplayCounter(PlatformDisplayCount)) {}

void TeacherScriptController::setClassroomActionsDelegate(std::shared_ptr<TeacherClassroomActionsDelegate> spDelegate) {
    m_pClassroomActionsDelegate = std::move(spDelegate);
}

void TeacherScriptController::setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> spDelegate) {
    m_pClassroomManagerDelegate = std::move(spDelegate);
}

void TeacherScriptController::setMainWindowController(TeacherMainWindowController* pWindow) {
    m_pMainWindowController = pWindow;
}

TeacherMainWindowController* TeacherScriptController::window(const char* pszOperation) const {
    if (!m_pMainWindowController) {
        LogError(Prefix(pszOperation) + " null MainWindowController");
        return nullptr;
    }
    return m_pMainWindowController.data();
}

bool TeacherScriptController::hasActions(const char* pszOperation) const {
    if (!m_pClassroomActionsDelegate) {
        LogError(Prefix(pszOperation) + " invalid classroom actions delegate");
        return false;
    }
    return true;
}

// ---- the class ---------------------------------------------------------------

bool TeacherScriptController::onStartClass(const std::optional<QString>& strName) {
    return ORLUNE_GUARDED(false, [&] {
        const char* pszOperation = "onStartClass";
        TeacherMainWindowController* pWindow = window(pszOperation);
        if (pWindow == nullptr)
            return false;
        LogInfo(Prefix(pszOperation));
        // A class that is starting or running is not started again (the
        // core would refuse it); ending, it is given time to end.
        const int nState = pWindow->GetClassroomState();
        const bool bRunning = nState == eStarted || nState == eStarting;
        if (!strName) {
            if (bRunning)
                return true;
            return pWindow->startClassroom();
        }
        {
            // A nameless classroom could be neither listed nor found again.
            if (strName->isEmpty()) {
                LogError(Prefix(pszOperation) + " empty classroom name");
                return false;
            }
            const auto spManager = pWindow->getClassroomManagerDelegate();
            if (!spManager) {
                LogError(Prefix(pszOperation) + " invalid classroom manager delegate");
                return false;
            }
            QString strId;
            for (const QVariant& entry : spManager->getClassroomList()) {
                const QVariantMap mapEntry = entry.toMap();
                if (mapEntry.value(QStringLiteral("ClassroomName")).toString() == *strName) {
                    strId = mapEntry.value(QStringLiteral("ClassroomGUID")).toString();
                    break;
                }
            }
            if (strId.isEmpty()) {
                strId = spManager->newClassroom(*strName, false, QString(), QString(), false, false, true);
                // Opening an empty id would fall back to another classroom
                // (or a modal window nobody answers).
                if (strId.isEmpty()) {
                    LogError(Prefix(pszOperation) + " the classroom could not be made");
                    return false;
                }
            }
            if (bRunning && strId == pWindow->getCurrentClassroomId())
                return true;
            // As the classroom manager opens another classroom while a class
            // runs: that class ends first. The open starts the classroom.
            pWindow->setCurrentClassroomId(strId);
            return spManager->openClassroom(strId, bRunning || nState == eStopping);
        }
    });
}

bool TeacherScriptController::onStopClass() {
    return ORLUNE_GUARDED(false, [&] {
        TeacherMainWindowController* pWindow = window("onStopClass");
        if (pWindow == nullptr)
            return false;
        LogInfo(Prefix("onStopClass"));
        pWindow->stopClassroom();
        return true;
    });
}

bool TeacherScriptController::onStopAll() {
    return ORLUNE_GUARDED(false, [&] {
        TeacherMainWindowController* pWindow = window("onStopAll");
        if (pWindow == nullptr)
            return false;
        LogInfo(Prefix("onStopAll"));
        pWindow->stopAllFeatures(ActionSourceScripting);
        return true;
    });
}

// ---- features ----------------------------------------------------------------

bool TeacherScriptController::startDemo(const char* pszOperation, bool bWindowed,
                                        const std::optional<QString>& strIndex) {
    return ORLUNE_GUARDED(false, [&] {
        TeacherMainWindowController* pWindow = window(pszOperation);
        if (pWindow == nullptr || !hasActions(pszOperation))
            return false;
        const bool bRunning = bWindowed ? m_pClassroomActionsDelegate->IsWindowedDemoActive()
                                        : m_pClassroomActionsDelegate->IsFullScreenDemoActive();
        const std::string strMode = bWindowed ? "windowed" : "full screen";
        if (bRunning) {
            LogInfo(Prefix(pszOperation) + " start demo " + strMode + " demo was already started in " + strMode +
                    " mode");
            return true;
        }
        LogInfo(Prefix(pszOperation) + " start demo " + strMode);
        pWindow->ToggleDemoFeatureWithDisplayOption(bWindowed ? 1 : 0, ActionSourceScripting, strIndex.value_or(""));
        return bWindowed ? m_pClassroomActionsDelegate->IsWindowedDemoActive()
                         : m_pClassroomActionsDelegate->IsFullScreenDemoActive();
    });
}

bool TeacherScriptController::onStartDemoFullScreen(const std::optional<QString>& strIndex) {
    return startDemo("onStartDemoFullScreen", false, strIndex);
}

bool TeacherScriptController::onStartDemoWindowed(const std::optional<QString>& strIndex) {
    return startDemo("onStartDemoWindowed", true, strIndex);
}

bool TeacherScriptController::onStopDemo() {
    return ORLUNE_GUARDED(false, [&] {
        const char* pszOperation = "onStopDemo";
        TeacherMainWindowController* pWindow = window(pszOperation);
        if (pWindow == nullptr || !hasActions(pszOperation))
            return false;
        if (!m_pClassroomActionsDelegate->IsDemoActive()) {
            LogInfo(Prefix(pszOperation) + " demo was already stopped");
            return true;
        }
        LogInfo(Prefix(pszOperation) + " stop demo");
        pWindow->ToggleDemoFeature(ActionSourceScripting);
        return !m_pClassroomActionsDelegate->IsDemoActive();
    });
}

bool TeacherScriptController::switchFeature(const char* pszOperation, EFeature eFeature, bool bStart) {
    return ORLUNE_GUARDED(false, [&] {
        TeacherMainWindowController* pWindow = window(pszOperation);
        if (pWindow == nullptr || !hasActions(pszOperation))
            return false;
        auto& hub = *m_pClassroomActionsDelegate;
        const auto isRunning = [&] {
            switch (eFeature) {
                case EFeature::eAttention:
                    return hub.IsAttentionActive();
                case EFeature::eLockWeb:
                    return hub.IsLockWebActive();
                case EFeature::eLiveView:
                    return hub.IsLiveViewActive();
            }
            return false;
        };
        if (isRunning() == bStart) {
            LogInfo(Prefix(pszOperation) + (bStart ? " already started" : " already stopped"));
            return true;
        }
        LogInfo(Prefix(pszOperation));
        switch (eFeature) {
            case EFeature::eAttention:
                pWindow->ToggleAttentionFeature(ActionSourceScripting);
                break;
            case EFeature::eLockWeb:
                pWindow->ToggleLockWebActive(ActionSourceScripting);
                break;
            case EFeature::eLiveView:
                pWindow->ToggleLiveViewActive(ActionSourceScripting);
                break;
        }
        return isRunning() == bStart;
    });
}

bool TeacherScriptController::onStartAttention() {
    return switchFeature("onStartAttention", EFeature::eAttention, true);
}

bool TeacherScriptController::onStopAttention() {
    return switchFeature("onStopAttention", EFeature::eAttention, false);
}

bool TeacherScriptController::onStartLockWeb() {
    return switchFeature("onStartLockWeb", EFeature::eLockWeb, true);
}

bool TeacherScriptController::onStopLockWeb() {
    return switchFeature("onStopLockWeb", EFeature::eLockWeb, false);
}

bool TeacherScriptController::onStartLiveView() {
    return switchFeature("onStartLiveView", EFeature::eLiveView, true);
}

bool TeacherScriptController::onStopLiveView() {
    return switchFeature("onStopLiveView", EFeature::eLiveView, false);
}

// ---- questions ---------------------------------------------------------------

bool TeacherScriptController::query(const char* pszOperation, bool (TeacherClassroomActionsDelegate::*question)()) {
    return ORLUNE_GUARDED(false, [&] {
        if (!hasActions(pszOperation))
            return false;
        const bool bAnswer = ((*m_pClassroomActionsDelegate).*question)();
        LogInfo(Prefix(pszOperation) + " returned " + (bAnswer ? "1" : "0"));
        return bAnswer;
    });
}

bool TeacherScriptController::isDemoStarted() {
    return query("isDemoStarted", &TeacherClassroomActionsDelegate::IsDemoActive);
}

bool TeacherScriptController::isDemoWindowedStarted() {
    return query("isDemoWindowedStarted", &TeacherClassroomActionsDelegate::IsWindowedDemoActive);
}

bool TeacherScriptController::isDemoFullScreenStarted() {
    return query("isDemoFullScreenStarted", &TeacherClassroomActionsDelegate::IsFullScreenDemoActive);
}

bool TeacherScriptController::isAttentionStarted() {
    return query("isAttentionStarted", &TeacherClassroomActionsDelegate::IsAttentionActive);
}

bool TeacherScriptController::isLockWebStarted() {
    return query("isLockWebStarted", &TeacherClassroomActionsDelegate::IsLockWebActive);
}

bool TeacherScriptController::isLiveViewStarted() {
    return query("isLiveViewStarted", &TeacherClassroomActionsDelegate::IsLiveViewActive);
}

// ---- selection ---------------------------------------------------------------

bool TeacherScriptController::setGridSelection(const char* pszOperation,
                                               const std::function<std::optional<QList<int>>(int)>& rows) {
    return ORLUNE_GUARDED(false, [&] {
        TeacherMainWindowController* pWindow = window(pszOperation);
        if (pWindow == nullptr)
            return false;
        OrluneCollectionView* pView = GridView(pWindow);
        if (pView == nullptr) {
            LogError(Prefix(pszOperation) + " no student grid");
            return false;
        }
        const std::optional<QList<int>> chosen = rows(pView->count());
        if (!chosen)
            return false;
        pView->setSelectionIndexes(*chosen);
        return true;
    });
}

bool TeacherScriptController::selectStudentsByIndexes(const std::optional<QString>& strIndexes) {
    return setGridSelection("selectStudentsByIndexes", [&](int nCount) -> std::optional<QList<int>> {
        if (!strIndexes)
            return std::nullopt;
        QString strText = *strIndexes;
        strText.remove(QLatin1Char(' '));
        QList<int> rows;
        for (const QString& strPiece : strText.split(QLatin1Char(','))) {
            bool bNumber = false;
            const int nIndex = strPiece.toInt(&bNumber);
            // "abc" names no student; it must not select the first one.
            if (bNumber && nIndex >= 0 && nIndex < nCount && !rows.contains(nIndex))
                rows.push_back(nIndex);
        }
        if (rows.isEmpty())
            return std::nullopt;
        std::sort(rows.begin(), rows.end());
        return rows;
    });
}

bool TeacherScriptController::selectAllStudents() {
    return setGridSelection("selectAllStudents", [](int nCount) -> std::optional<QList<int>> {
        if (nCount == 0)
            return std::nullopt;
        QList<int> rows;
        for (int i = 0; i < nCount; ++i)
            rows.push_back(i);
        return rows;
    });
}

bool TeacherScriptController::deselectAllStudents() {
    return setGridSelection("deselectAllStudents", [](int) { return std::optional<QList<int>>(QList<int>()); });
}

int TeacherScriptController::getNumberOfDisplays() {
    return ORLUNE_GUARDED(0, [&] { return m_countDisplays(); });
}

}  // namespace orlune
