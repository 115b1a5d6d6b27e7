#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DisplayCommon.h"
#include "IBaseAnalytics.h"
#include "IOrluneEntityInfo.h"
#include "IOrluneFeatureBlankScreen.h"
#include "IOrluneFeatureControl.h"
#include "IOrluneFeatureDemo.h"
#include "IOrluneFeatureShowcase.h"
#include "OrluneDemoData.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "conversions/OrluneQtStringConversions.h"
#include "hub/TeacherClassroomManager.h"
#include "conversions/OrluneEntityHelpers.h"
#include "hub/TeacherDiscoveryEventsImpl.h"
#include "app/TeacherLocalizedText.h"
#include "hub/TeacherNotifications.h"
#include "machine/DesktopIdentity.h"

// The hub's feature switches, students, thumbnails, discovery, analytics and
// the teacher side of the demo display.
namespace orlune {

namespace tn = teacher_notifications;

namespace {

std::string Name(const char* pOperation, const char* pText) {
    return std::string("TeacherClassroomManager::") + pOperation + pText;
}

}  // namespace

bool TeacherClassroomManager::switchFeature(
    const char* pOperation, FeatureType eType, bool bActive,
    const std::function<void(const std::shared_ptr<IOrluneFeature>&)>& initialise, bool bGetFirst) {
    const bool bDone = ORLUNE_GUARDED(false, [&] {
        auto spFeatureManager = GetFeatureManager();
        if (!spFeatureManager) {
            LogError(Name(pOperation, " - null feature manager"));
            return false;
        }
        if (!bActive) {
            // A feature whose last student left has already ended; a stop
            // has nothing left to do in it. It stays held, to be run again.
            std::shared_ptr<IOrluneFeature> spHeld;
            // Not held at all: stopped already, as when the last live-view
            // window closing asks for the stop the hub is carrying out.
            if (!spFeatureManager->Get(eType, spHeld) || !spHeld) {
                LogInfo(Name(pOperation, " - feature already stopped"));
                return true;
            }
            if (spHeld->GetRunningState() == static_cast<std::uint32_t>(eStopped)) {
                LogInfo(Name(pOperation, " - feature already ended"));
                return true;
            }
            LogInfo(Name(pOperation, " - STOP feature"));
            spFeatureManager->Stop(eType);
            return true;
        }
        LogInfo(Name(pOperation, " - START feature"));
        std::shared_ptr<IOrluneFeature> spFeature;
        if (!bGetFirst || !spFeatureManager->Get(eType, spFeature) || !spFeature) {
            spFeature.reset();
            if (!spFeatureManager->CreateFeature(eType, spFeature) || !spFeature) {
                LogError(Name(pOperation, " - failed to create feature"));
                return false;
            }
        }
        if (initialise) {
            initialise(spFeature);
        }
        if (!spFeature->Run()) {
            LogError(Name(pOperation, " - run feature failed"));
        }
        return true;
    });
    // a failed start too: the windows show what came of it
    postFeaturesChanged();
    return bDone;
}

bool TeacherClassroomManager::refuseDemoOfTooLargeScreen(std::uint8_t nDisplayIndex) {
    const std::vector<Platform::Rect16> frames = Platform::Display::GetAvailableSourcesFrames();
    if (nDisplayIndex >= frames.size()) {
        return false;
    }
    const auto nWidth = static_cast<std::uint32_t>(std::max<std::int32_t>(frames[nDisplayIndex].width, 0));
    const auto nHeight = static_cast<std::uint32_t>(std::max<std::int32_t>(frames[nDisplayIndex].height, 0));
    if (COrluneDemoSenderEngine::CanSendScreen(nWidth, nHeight)) {
        return false;
    }
    LogWarning("TeacherClassroomManager::setDemoActive - the screen of " + std::to_string(nWidth) + " x " +
               std::to_string(nHeight) + " is too large to show as a demo; the demo is not started.");
    post(tn::kDemoScreenTooLarge, this, {{tn::kScreenWidth, nWidth}, {tn::kScreenHeight, nHeight}});
    postFeaturesChanged();
    return true;
}

void TeacherClassroomManager::setDemoActive(bool bActive, int nDisplayOption, std::int64_t nCaptureSourceIndex) {
    // The core would refuse such a screen too, but only its log would say
    // why: the button would just stay up. A running demo whose screen grows
    // is ended by its sender, so only a start is looked at here.
    if (bActive && !IsDemoActive() &&
        refuseDemoOfTooLargeScreen(static_cast<std::uint8_t>(nCaptureSourceIndex & 0xFF))) {
        return;
    }
    switchFeature(
        "setDemoActive", eFeatureDemo, bActive,
        [&](const std::shared_ptr<IOrluneFeature>& spFeature) {
            if (auto spDemo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(spFeature)) {
                spDemo->Initialize(static_cast<IDemoData::eDisplayOption>(nDisplayOption),
                                   static_cast<std::uint8_t>(nCaptureSourceIndex & 0xFF));
            }
        },
        true);
}

void TeacherClassroomManager::setShowcaseActive(bool bActive) {
    switchFeature("setShowcaseActive", eFeatureShowcase, bActive, {}, true);
}

void TeacherClassroomManager::setBlankScreenActive(bool bActive) {
    switchFeature(
        "setBlankScreenActive", eFeatureBlankScreen, bActive,
        [](const std::shared_ptr<IOrluneFeature>& spFeature) {
            if (auto spBlank = std::dynamic_pointer_cast<IOrluneFeatureBlankScreen>(spFeature)) {
                spBlank->InitializeWithImage({});
            }
        },
        false);
}

void TeacherClassroomManager::setBlockWebActive(bool bActive) {
    switchFeature("setBlockWebActive", eFeatureBlockWeb, bActive, {}, false);
}

void TeacherClassroomManager::setLiveViewActive(bool bActive) {
    // Its windows open for the students selected at the start: with none
    // selected, a live view would run with nothing to show it in.
    if (bActive && m_spLiveViewWindows && !m_spLiveViewWindows->canOpenWindows()) {
        LogInfo("TeacherClassroomManager::setLiveViewActive - no student selected, live view not started");
        postFeaturesChanged();
        return;
    }
    if (!switchFeature("setLiveViewActive", eFeatureLiveView, bActive, {}, false)) {
        return;
    }
    if (!bActive) {
        stopLiveViewWindows();
    } else if (IsLiveViewActive()) {
        // A live view that could not start (nobody connected) opens no
        // windows: nothing would ever come to them.
        startLiveViewWindows();
    }
}

void TeacherClassroomManager::setRemoteControlActive(bool /*bActive*/) {}

void TeacherClassroomManager::stop() {
    auto spFeatureManager = GetFeatureManager();
    if (!spFeatureManager) {
        LogError("TeacherClassroomManager::stop - null feature manager");
        return;
    }
    LogInfo("TeacherClassroomManager::stop");
    spFeatureManager->StopAll();
    stopLiveViewWindows();
    postFeaturesChanged();
}

void TeacherClassroomManager::computerControlWithType(int nType) {
    switchFeature(
        "computerControlWithType", eFeatureControl, true,
        [nType](const std::shared_ptr<IOrluneFeature>& spFeature) {
            if (auto spControl = std::dynamic_pointer_cast<IOrluneFeatureControl>(spFeature)) {
                spControl->SetControlType(static_cast<ControlCommand>(nType));
            }
        },
        false);
}

void TeacherClassroomManager::computerShutdown() {
    computerControlWithType(0);
}

void TeacherClassroomManager::computerRestart() {
    computerControlWithType(1);
}

void TeacherClassroomManager::computerLogOff() {
    computerControlWithType(2);
}

void TeacherClassroomManager::wakeOnLAN() {
    switchFeature("wakeOnLAN", eFeatureWakeOnLAN, true, {}, false);
}

void TeacherClassroomManager::startLiveViewWindows() {
    if (m_spLiveViewWindows) {
        m_spLiveViewWindows->startLiveView();
    }
}

void TeacherClassroomManager::stopLiveViewWindows() {
    if (m_spLiveViewWindows) {
        m_spLiveViewWindows->stopLiveView();
    }
}

std::shared_ptr<IOrluneFeature> TeacherClassroomManager::GetOrluneFeature(FeatureType eType) {
    auto spFeatureManager = GetFeatureManager();
    if (!spFeatureManager) {
        LogError("GetOrluneFeature::isDemoActive - null feature manager");
        return {};
    }
    std::shared_ptr<IOrluneFeature> spFeature;
    if (!spFeatureManager->Get(eType, spFeature)) {
        return {};
    }
    return spFeature;
}

bool TeacherClassroomManager::IsFeatureRunning(const std::shared_ptr<IOrluneFeature>& spFeature) {
    return spFeature && spFeature->GetRunningState() == static_cast<std::uint32_t>(eStarted);
}

bool TeacherClassroomManager::IsDemoFeatureRunning(const std::shared_ptr<IOrluneFeature>& spFeature,
                                                   int nDisplayOption) {
    auto spDemo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(spFeature);
    IDemoData::eDisplayOption eOption = IDemoData::eFullScreen;
    return spDemo && spDemo->GetDisplayOption(eOption) && static_cast<int>(eOption) == nDisplayOption &&
           IsFeatureRunning(spFeature);
}

bool TeacherClassroomManager::IsDemoActive() {
    return IsFeatureRunning(GetOrluneFeature(eFeatureDemo));
}

bool TeacherClassroomManager::IsFullScreenDemoActive() {
    return IsDemoFeatureRunning(GetOrluneFeature(eFeatureDemo), 0);
}

bool TeacherClassroomManager::IsWindowedDemoActive() {
    return IsDemoFeatureRunning(GetOrluneFeature(eFeatureDemo), 1);
}

bool TeacherClassroomManager::IsShowcaseActive() {
    return IsFeatureRunning(GetOrluneFeature(eFeatureShowcase));
}

bool TeacherClassroomManager::IsLiveViewActive() {
    return IsFeatureRunning(GetOrluneFeature(eFeatureLiveView));
}

bool TeacherClassroomManager::IsAttentionActive() {
    return IsFeatureRunning(GetOrluneFeature(eFeatureBlankScreen));
}

bool TeacherClassroomManager::IsLockWebActive() {
    return IsFeatureRunning(GetOrluneFeature(eFeatureBlockWeb));
}

void TeacherClassroomManager::setStudentIsSelected(bool bSelected, const QString& strStudentId,
                                                   const QString& strClassroomId) {
    auto spClassroom = getClassroom(strClassroomId);
    if (!spClassroom) {
        LogError("TeacherClassroomManager setSelectedStudents - failed to retrieve classroom");
        return;
    }
    std::shared_ptr<IOrluneEntityUser> spUser;
    if (!spClassroom->GetUser(orlune_utils::stringFromNSString(strStudentId), spUser) || !spUser) {
        LogError("TeacherClassroomManager setSelectedStudents - failed to retrieve student");
        return;
    }
    spUser->SetSelected(bSelected);
}

void TeacherClassroomManager::setThumbnailSize(int nWidth, int nHeight) {
    if (!m_spTeacherManager) {
        LogError("TeacherClassroomManager setThumbnailSize - m_spTeacherManager is null");
        return;
    }
    if (m_spTeacherManager->IsClassroomStarted()) {
        m_spTeacherManager->SetThumbnailSize(nWidth, nHeight);
    }
}

int TeacherClassroomManager::getThumbnailZoomLevel() {
    auto& spPreferences = m_dependencies.spPreferences;
    if (!spPreferences) {
        return 2;
    }
    if (const auto nLevel = spPreferences->GetInteger(CTeacherPreferences::kThumbnailZoomLevel)) {
        return static_cast<int>(*nLevel);
    }
    spPreferences->SetInteger(CTeacherPreferences::kThumbnailZoomLevel, 2);
    return 2;
}

void TeacherClassroomManager::setThumbnailZoomLevel(int nLevel) {
    // The file keeps unsigned numbers; a level below zero is stored as 0.
    if (m_dependencies.spPreferences) {
        m_dependencies.spPreferences->SetInteger(CTeacherPreferences::kThumbnailZoomLevel,
                                                 static_cast<std::uint64_t>(std::max(nLevel, 0)));
    }
}

void TeacherClassroomManager::startNetworkDiscovery() {
    LogInfo("TeacherClassroomManager::startNetworkDiscovery");
    auto spDiscovery = GetDiscoveryManager();
    if (!spDiscovery) {
        LogError("TeacherClassroomManager::startNetworkDiscovery - null discovery manager");
        return;
    }
    // Without a service daemon nothing can be listed; the add-students pane
    // says so instead of staying empty.
    const bool bBrowsing = spDiscovery->StartService(eDiscoveryServiceBrowsing, m_spTeacherDiscoveryEvents);
    if (!bBrowsing) {
        LogInfo("TeacherClassroomManager::startNetworkDiscovery - no network browsing on this computer");
    }
    post(tn::kNetworkBrowsingState, this, {{tn::kNetworkBrowsingAvailable, bBrowsing}});
}

void TeacherClassroomManager::stopNetworkDiscovery() {
    LogInfo("TeacherClassroomManager::stopNetworkDiscovery");
    auto spDiscovery = GetDiscoveryManager();
    if (!spDiscovery) {
        LogError("TeacherClassroomManager::stopNetworkDiscovery - null discovery manager");
        return;
    }
    spDiscovery->StopService(eDiscoveryServiceBrowsing);
    // The stopped browse reports nothing more; what it reported and the main
    // loop still holds is left out of the list, which the next browse fills
    // anew.
    if (m_spTeacherDiscoveryEvents) {
        m_spTeacherDiscoveryEvents->EndBrowse();
    }
}

QString TeacherClassroomManager::getTeacherMachineName() {
    // The browser lists computers by the name their service daemon announces:
    // the system host name (or the daemon's own choice after a clash), never
    // the pretty name the teacher's data carries.
    auto spDiscovery = GetDiscoveryManager();
    const std::string strAnnounced = spDiscovery ? spDiscovery->GetAnnouncedHostName() : std::string();
    return QString::fromStdString(strAnnounced.empty() ? CDesktopIdentity::HostName() : strAnnounced);
}

bool TeacherClassroomManager::addStudentToClassroom(const QString& strClassroomId, QVariantMap& mapStudent) {
    return ORLUNE_GUARDED(false, [&] {
        auto spClassroom = getClassroom(strClassroomId);
        if (!spClassroom) {
            LogError("TeacherClassroomManager::addStudentToClassroom - classroom not found");
            return false;
        }
        auto spManager = GetClassroomManager();
        std::shared_ptr<IOrluneEntityUser> spUser;
        if (!spManager || !spManager->CreateUser(spUser)) {
            LogError("TeacherClassroomManager::addStudentToClassroom - cannot create user");
            return false;
        }
        auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spUser);
        if (!spInfo) {
            LogError("TeacherClassroomManager::addStudentToClassroom - can't get info object");
            return false;
        }
        mapStudent.insert("StudentID", orlune_utils::NSStringFromString(spUser->GetId()));
        spInfo->SetMachineName(orlune_utils::u16stringFromNSString(mapStudent.value("StudentName").toString()));
        spInfo->SetMachineId(orlune_utils::stringFromNSString(mapStudent.value("StudentMachineId").toString()));
        spInfo->SetIPAddress(static_cast<std::uint32_t>(mapStudent.value("StudentIP").toULongLong()));
        spInfo->SetMACAddress(mapStudent.value("StudentMAC").toULongLong());
        spUser->SetPersistent(true);
        if (!spClassroom->AddUser(spUser)) {
            LogError("TeacherClassroomManager::addStudentToClassroom - cannot add user to class");
            return false;
        }
        return true;
    });
}

bool TeacherClassroomManager::removeStudentFromClassroom(const QString& strClassroomId, const QVariantMap& mapStudent,
                                                         int nReason) {
    if (!m_spTeacherManager) {
        LogError("TeacherClassroomManager::removeStudentFromClassroom - null teacher manager");
        return false;
    }
    return m_spTeacherManager->Dismiss(orlune_utils::stringFromNSString(strClassroomId),
                                       orlune_utils::stringFromNSString(mapStudent.value("StudentID").toString()),
                                       static_cast<DismissReason>(nReason));
}

void TeacherClassroomManager::recordHitEvent(const QString& strCategory, const QString& strAction,
                                             const QString& strLabel, int nValue) {
    auto spAnalytics = std::dynamic_pointer_cast<IBaseAnalytics>(m_spTeacherManager);
    if (!spAnalytics) {
        LogError("TeacherClassroomManager::recordHitEvent - no analytics");
        return;
    }
    spAnalytics->RecordHitEvent(orlune_utils::u16stringFromNSString(strCategory),
                                orlune_utils::u16stringFromNSString(strAction),
                                orlune_utils::u16stringFromNSString(strLabel), static_cast<std::uint32_t>(nValue));
}

void TeacherClassroomManager::demoStarted(const std::shared_ptr<IDemoData>& spData) {
    if (spData && spData->GetDisplayOption() == IDemoData::eWindow && m_pDemoManager) {
        m_pDemoManager->startDemo(spData, showcaseWindowTitle());
    }
}

QString TeacherClassroomManager::showcaseWindowTitle() {
    QString strPresenter;
    const auto spShowcase = std::dynamic_pointer_cast<IOrluneFeatureShowcase>(GetOrluneFeature(eFeatureShowcase));
    std::shared_ptr<IOrluneEntity> spPresenter;
    if (spShowcase && spShowcase->GetUser(spShowcase->GetPresenterId(), spPresenter)) {
        strPresenter =
            orlune_utils::studentInfoFromEntityUser(std::dynamic_pointer_cast<IOrluneEntityUser>(spPresenter))
                .value(QStringLiteral("StudentName"))
                .toString();
    }
    if (strPresenter.isEmpty()) {
        return CTeacherLocalizedText::text(QStringLiteral("ID_SHOWCASE_WINDOW_TITLE_UNNAMED"));
    }
    return CTeacherLocalizedText::text(QStringLiteral("ID_SHOWCASE_WINDOW_TITLE")).arg(strPresenter);
}

void TeacherClassroomManager::demoStopped() {
    if (m_pDemoManager) {
        m_pDemoManager->stopDemo();
    }
    postFeaturesChanged();
}

bool TeacherClassroomManager::updateDemoFrame(const std::shared_ptr<IOrluneImage>& spFrame) {
    return m_pDemoManager && m_pDemoManager->updateFrame(spFrame);
}

void TeacherClassroomManager::setDemoCursorAtX(std::int16_t x, std::int16_t y) {
    if (m_pDemoManager) {
        m_pDemoManager->setDemoCursor(x, y);
    }
}

bool TeacherClassroomManager::isDemoStopped() {
    return !m_pDemoManager || m_pDemoManager->isDemoStopped();
}

}  // namespace orlune
