#include "hub/StudentClassroomManager.h"

#include <QCoreApplication>

#include "IBaseAnalytics.h"
#include "IBlankScreenData.h"
#include "IOrluneEntityClassroom.h"
#include "IOrluneEntityInfo.h"
#include "IRemoteControlKbdData.h"
#include "IRemoteControlMiceData.h"
#include "OrluneDemoData.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "QSMBlockInput.h"
#include "queue/OrluneNotificationCenter.h"
#include "conversions/OrluneQtStringConversions.h"
#include "hub/StudentClassroomEvents.h"
#include "hub/StudentFeatureControls.h"
#include "system/StudentSleepWatcher.h"
#include "windows/StudentDismissNotice.h"

namespace orlune {

namespace {

QString ToQString(const orlune::q_string& strText) {
    return orlune_utils::NSStringFromU16String(strText);
}

}  // namespace

std::shared_ptr<CStudentClassroomManager> CStudentClassroomManager::Create(CStudentHubSetup setup) {
    auto spHub = std::make_shared<CStudentClassroomManager>(CPrivate(), std::move(setup));
    spHub->init();
    return spHub;
}

CStudentClassroomManager::CStudentClassroomManager(CPrivate, CStudentHubSetup setup) : m_setup(std::move(setup)) {}

CStudentClassroomManager::~CStudentClassroomManager() {
    ORLUNE_GUARDED_VOID([&] { uninit(); });
    if (QCoreApplication::instance() == nullptr) {
        // After the application object a widget can no longer be destroyed;
        // the ending process takes it.
        (void)m_upDismissNotice.release();
    }
}

void CStudentClassroomManager::init() {
    ORLUNE_GUARDED_VOID([&] {
        m_spControls = m_setup.spControls ? m_setup.spControls : std::make_shared<CStudentFeatureControls>();
        m_spCenter = m_setup.spCenter ? m_setup.spCenter : COrluneNotificationCenter::defaultCenter();
        std::weak_ptr<CStudentClassroomManager> wpThis = weak_from_this();
        m_vecObservers.push_back(
            m_spCenter->addObserver(kStudentJoinRequest, nullptr, [wpThis](const COrluneNotification& note) {
                if (auto spThis = wpThis.lock()) {
                    spThis->notificationStudentJoinRequest(note.mapInfo);
                }
            }));
        m_vecObservers.push_back(
            m_spCenter->addObserver(kStudentLeaveRequest, nullptr, [wpThis](const COrluneNotification&) {
                if (auto spThis = wpThis.lock()) {
                    spThis->notificationStudentLeaveRequest();
                }
            }));
        m_vecObservers.push_back(m_spCenter->addObserver(
            QString::fromLatin1(QSMBlockInput::kInputLockLost), nullptr, [wpThis](const COrluneNotification&) {
                auto spThis = wpThis.lock();
                if (spThis && (spThis->m_bAttentionShown || spThis->m_bFullScreenDemo)) {
                    // The lock takes them again by itself; the line says the
                    // pupil's input may have reached the desktop meanwhile.
                    LogWarning(
                        "StudentClassroomManager: the input lock lost the keyboard or the pointer and takes "
                        "them again");
                }
            }));
    });
    if (!startStudentManager()) {
        LogWarning("StudentClassroomManager: failed to startStudentManager");
    }
    if (m_setup.bHandleSleep) {
        ORLUNE_GUARDED_VOID([&] {
            std::weak_ptr<CStudentClassroomManager> wpThis = weak_from_this();
            m_pSleepWatcher = std::make_unique<CStudentSleepWatcher>(
                [wpThis] {
                    auto spThis = wpThis.lock();
                    return spThis && spThis->receiveSystemWillSleepNotification();
                },
                m_spCenter, this);
            m_pSleepWatcher->Start();
        });
    }
}

bool CStudentClassroomManager::startStudentManager() {
    return ORLUNE_GUARDED(false, [&] {
        auto spPreferences = m_setup.spPreferences
                                 ? m_setup.spPreferences
                                 : std::make_shared<const CStudentPreferences>(CStudentPreferences::DefaultPath());
        m_spStudentData =
            std::make_shared<CStudentData>(spPreferences, m_setup.buildInfo.value_or(CStudentBuildInfo::FromBuild()));
        m_spClassroomEvents = std::make_shared<CStudentClassroomEvents>(shared_from_this());
        GetOrluneLogger()->LogMessage("Version " + m_spStudentData->GetAppVersion(), eApplication);
        if (!m_setup.createStudentManager) {
            return false;
        }
        std::shared_ptr<IOrluneClassroomManager> spRepository;
        m_spStudentManager = m_setup.createStudentManager(m_spStudentData, m_spClassroomEvents,
                                                          eClassroomManagerTransient, spRepository);
        if (!m_spStudentManager) {
            return false;
        }
        m_spClassroomManager = spRepository;
        recordHitEvent("mainWindow", "startStudentApplication", "", 0);
        return m_spStudentManager->Start();
    });
}

void CStudentClassroomManager::uninit() {
    m_pSleepWatcher.reset();
    if (m_spClassroomEvents) {
        // Core threads waiting in a hop return before Stop joins them.
        m_spClassroomEvents->Close();
    }
    if (auto spManager = std::move(m_spStudentManager)) {
        spManager->Stop();
    }
    m_spStudentManager.reset();
}

void CStudentClassroomManager::post(const char* pszName, const QVariantMap& mapInfo) {
    m_spCenter->post(pszName, this, mapInfo);
}

void CStudentClassroomManager::connectionStateChanged(orlune::ConnectionState eState) {
    if (!m_spStudentManager) {
        LogInfo("StudentClassroomManager: no student core; connection state " + std::to_string(eState) + " ignored");
        return;
    }
    switch (eState) {
        case eConnected: {
            if (m_bJoinEndedByTeacher && !getCurrentClassroomInformation()) {
                // The teacher refused or ended this join, and the core's
                // report that it completed came after the refusal undid it.
                LogInfo(
                    "StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::eConnected after the "
                    "teacher ended the join; nothing to show");
                return;
            }
            classroomJoined();
            const auto info = getCurrentClassroomInformation();
            if (!info) {
                LogError(
                    "StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::eConnected null classroom "
                    "information dictionary");
                return;
            }
            post(kClassroomConnected, *info);
            break;
        }
        case eConnecting: {
            m_bJoinEndedByTeacher = false;
            const auto info = getCurrentClassroomInformation();
            if (!info) {
                LogError(
                    "StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::eConnecting null "
                    "classroom "
                    "information dictionary");
                return;
            }
            post(kClassroomConnecting, *info);
            break;
        }
        case eDisconnected:
            stopAllRunningFeatures();
            post(kClassroomDisconnected);
            checkAndJoinPendingClassroom();
            break;
        case eDisconnecting:
            post(kClassroomDisconnecting);
            break;
        default:
            break;
    }
}

void CStudentClassroomManager::connectionStateOvertaken(orlune::ConnectionState eState) {
    // Only a join the core has undone since leaves the report without its
    // classroom; the later reports already queued tell what came of it.
    if (m_spStudentManager && (eState == eConnected || eState == eConnecting) && !getCurrentClassroomInformation()) {
        if (eState == eConnecting) {
            m_bJoinEndedByTeacher = false;
        }
        LogInfo(std::string("StudentClassroomManager-connectionStateChanged:orlune::ConnectionState::") +
                (eState == eConnected ? "eConnected" : "eConnecting") +
                " overtaken by a later change; nothing to show");
        return;
    }
    connectionStateChanged(eState);
}

void CStudentClassroomManager::addClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) {
    const auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom);
    if (!spClassroom || !spInfo) {
        LogError("CStudentClassroomManager::addClassroom - invalid input object.");
        return;
    }
    post(kAddClassroom, {{kClassroomId, QString::fromStdString(spClassroom->GetId())},
                         {kClassroomName, ToQString(spClassroom->GetName())},
                         {kTeacherName, ToQString(spInfo->GetMachineName())}});
}

void CStudentClassroomManager::removeClassroom(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom) {
    if (!spClassroom) {
        LogError("CStudentClassroomManager::removeClassroom - invalid input object.");
        return;
    }
    post(kRemoveClassroom, {{kClassroomId, QString::fromStdString(spClassroom->GetId())},
                            {kClassroomOpenEnrollment, spClassroom->GetOpenEnrollment()}});
}

void CStudentClassroomManager::studentDismissedForReason(orlune::DismissReason eReason) {
    m_bJoinEndedByTeacher = true;
    QString strText;
    if (eReason == eDismissTemporary) {
        strText = LocalizedText(kDismissTextKey);
        post(kClassroomBarred, {{kBarSeconds, static_cast<int>(limits::kDismissalBar.count())}});
    }
    disconnectGUIFromClassroom();
    if (eReason == eDismissTemporary) {
        showDismissAlert(strText);
    }
}

void CStudentClassroomManager::showDismissAlert(const QString& strText) {
    if (m_setup.showAlert) {
        m_setup.showAlert(strText);
        return;
    }
    ORLUNE_GUARDED_VOID([&] {
        if (!m_upDismissNotice)
            m_upDismissNotice = std::make_unique<CStudentDismissNotice>(m_spCenter);
        m_upDismissNotice->showText(strText);
    });
}

CStudentDismissNotice* CStudentClassroomManager::dismissNotice() const {
    return m_upDismissNotice.get();
}

void CStudentClassroomManager::blankScreenStarted(const std::shared_ptr<IBlankScreenData>& spData) {
    if (!spData) {
        LogError("CStudentClassroomManager::blankScreenStarted - invalid input object.");
        return;
    }
    CAttentionSetup setup;
    if (spData->IsTextMode()) {
        setup.bUseBackgroundImage = false;
        setup.strMessage = ToQString(spData->GetText());
        setup.strFontFace = ToQString(spData->GetFontName());
        setup.bFontBold = spData->IsBold();
        setup.bFontItalic = spData->IsItalic();
        setup.bFontUnderlined = spData->IsUnderline();
        setup.fontColor = colorFromColorref(spData->GetFontColor());
        setup.backgroundColor = colorFromColorref(spData->GetBkgColor());
        setup.nFontSize = spData->GetFontSize();
        setup.nAlignment = spData->GetAlignment();
    } else {
        setup.strMessage = QString();
        setup.bUseBackgroundImage = true;
        if (spData->UseDefaultImage()) {
            setup.strBackgroundImage = QStringLiteral("blankscreen");
            setup.strBackgroundImageType = QStringLiteral("png");
        }
    }
    m_bAttentionStarted = true;
    m_spControls->startAttention(setup);
    m_bAttentionShown = true;
    startBlockInput();
}

void CStudentClassroomManager::blankScreenStoped() {
    m_bAttentionShown = false;
    releaseInputLockUnlessHeld();
    if (m_bAttentionStarted) {
        m_spControls->stopAttention();
    }
}

void CStudentClassroomManager::startBlockBrowser() {
    m_bBlockBrowserStarted = true;
    m_spControls->startBlockBrowser();
}

void CStudentClassroomManager::stopBlockBrowser() {
    if (m_bBlockBrowserStarted) {
        m_spControls->stopBlockBrowser();
    }
}

void CStudentClassroomManager::demoStarted(const std::shared_ptr<IDemoData>& spData) {
    if (!spData) {
        LogError("CStudentClassroomManager::demoStarted - invalid input object.");
        return;
    }
    if (spData->GetDisplayOption() == IDemoData::eFullScreen) {
        m_bFullScreenDemo = true;
        startBlockInput();
    } else if (m_bFullScreenDemo) {
        m_bFullScreenDemo = false;
        releaseInputLockUnlessHeld();
    }
    m_spControls->startDemo(spData);
}

void CStudentClassroomManager::demoChanged(const std::shared_ptr<IDemoData>& spData) {
    if (!spData) {
        LogError("CStudentClassroomManager::demoChanged - invalid input object.");
        return;
    }
    if (spData->GetDisplayOption() != IDemoData::eFullScreen) {
        m_bFullScreenDemo = false;
        releaseInputLockUnlessHeld();
    } else {
        m_bFullScreenDemo = true;
        startBlockInput();
    }
    m_spControls->changeDemoData(spData);
}

void CStudentClassroomManager::demoStopped() {
    m_bFullScreenDemo = false;
    releaseInputLockUnlessHeld();
    m_spControls->stopDemo();
}

bool CStudentClassroomManager::updateDemoFrame(const std::shared_ptr<IOrluneImage>& spImage) {
    return m_spControls->updateDemoFrame(spImage);
}

void CStudentClassroomManager::setDemoCursor(std::int16_t x, std::int16_t y) {
    m_spControls->setDemoCursor(x, y);
}

bool CStudentClassroomManager::remoteInputAllowed() {
    if (m_setup.bRemoteInputEnabled) {
        return true;
    }
    if (!m_bRemoteInputNoticeLogged.exchange(true)) {
        LogInfo("CStudentClassroomManager: remote keyboard and mouse input is turned off; events are dropped");
    }
    return false;
}

void CStudentClassroomManager::keyEvent(const std::shared_ptr<IRemoteControlKbdData>& spData) {
    if (!spData || !remoteInputAllowed()) {
        return;
    }
    bool bControl = false;
    bool bAlt = false;
    bool bShift = false;
    spData->GetSpecialKeys(bControl, bAlt, bShift);
    m_spControls->remoteKey(spData->GetScanCode(), spData->GetState(), bControl, bShift, bAlt);
}

void CStudentClassroomManager::mouseEvent(const std::shared_ptr<IRemoteControlMiceData>& spData) {
    if (!spData || !remoteInputAllowed()) {
        return;
    }
    const int x = spData->GetMouseXPos();
    const int y = spData->GetMouseYPos();
    bool bLeft = false;
    bool bRight = false;
    bool bMiddle = false;
    bool bDoubleClick = false;
    spData->GetMouseButtonState(bLeft, bRight, bMiddle, bDoubleClick);
    m_spControls->remoteMouse(x, y, bLeft, bRight, bMiddle, bDoubleClick);
}

void CStudentClassroomManager::startSendScreenRemoteControl() {
    if (!ORLUNE_GUARDED(false, [&] {
            m_spControls->startCaptureEngine();
            return true;
        })) {
        LogError("CStudentClassroomManager::startSendScreenRemoteControl() - frame sending failed!");
    }
}

void CStudentClassroomManager::stopSendScreenRemoteControl() {
    m_spControls->stopCaptureEngine();
}

void CStudentClassroomManager::startSendScreenShowcase() {
    startSendScreenRemoteControl();
}

void CStudentClassroomManager::stopSendScreenShowcase() {
    stopSendScreenRemoteControl();
}

void CStudentClassroomManager::startLiveView() {
    m_spControls->startLiveView();
}

void CStudentClassroomManager::stopLiveView() {
    m_spControls->stopLiveView();
}

void CStudentClassroomManager::notificationStudentJoinRequest(const QVariantMap& mapInfo) {
    const QString strId = mapInfo.value(kClassroomId).toString();
    if (!m_spStudentManager) {
        LogInfo("StudentClassroomManager: no student core; join request ignored");
        return;
    }
    if (strId.isEmpty()) {
        LogError("notificationStudentJoinRequest without a classroom id!");
        return;
    }
    const std::string strConnected = getConnectedClassroom();
    if (strConnected.empty()) {
        m_spStudentManager->JoinClassroom(orlune_utils::stringFromNSString(strId));
    } else if (QString::fromStdString(strConnected) == strId) {
        LogError("notificationStudentJoinRequest for the already connected classroom!");
    } else {
        stopAllRunningFeatures();
        m_strPendingClassroomId = orlune_utils::stringFromNSString(strId);
        m_spStudentManager->LeaveClassroom();
    }
}

void CStudentClassroomManager::notificationStudentLeaveRequest() {
    if (!m_spStudentManager) {
        LogInfo("StudentClassroomManager: no student core; leave request ignored");
        return;
    }
    if (!getConnectedClassroom().empty()) {
        m_spStudentManager->LeaveClassroom();
    } else {
        LogError("notificationStudentLeaveRequest without being connected to a classroom!");
    }
}

bool CStudentClassroomManager::receiveSystemWillSleepNotification() {
    LogInfo("The system is going to sleep. Post a disconnect message.");
    if (getConnectedClassroom().empty()) {
        return false;
    }
    post(kStudentLeaveRequest);
    return true;
}

void CStudentClassroomManager::stopAllRunningFeatures() {
    stopBlockBrowser();
    demoStopped();
    blankScreenStoped();
    stopBlockInput();
    stopSendScreenRemoteControl();
    // The core reports the end of a live view only while connected.
    stopLiveView();
}

void CStudentClassroomManager::startBlockInput() {
    m_spControls->startBlockInput();
}

void CStudentClassroomManager::stopBlockInput() {
    m_spControls->stopBlockInput();
}

void CStudentClassroomManager::releaseInputLockUnlessHeld() {
    if (!m_bAttentionShown && !m_bFullScreenDemo) {
        stopBlockInput();
    }
}

void CStudentClassroomManager::disconnectGUIFromClassroom() {
    stopAllRunningFeatures();
    post(kClassroomDisconnected);
}

void CStudentClassroomManager::checkAndJoinPendingClassroom() {
    if (m_strPendingClassroomId.empty() || !m_spStudentManager) {
        return;
    }
    const std::string strId = std::move(m_strPendingClassroomId);
    m_strPendingClassroomId.clear();
    m_spStudentManager->JoinClassroom(strId);
}

void CStudentClassroomManager::classroomJoined() {
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    if (!m_spClassroomManager || !m_spClassroomManager->GetConnectedClassroom(spClassroom) || !spClassroom) {
        LogError("StudentClassroom manager::classroomJoined - can't get connected classroom object.");
    }
}

QColor CStudentClassroomManager::colorFromColorref(std::uint32_t nColorref) {
    const auto channel = [nColorref](int nShift) { return (((nColorref >> nShift) & 0xFFu) + 1) / 256.0; };
    return QColor::fromRgbF(static_cast<float>(channel(0)), static_cast<float>(channel(8)),
                            static_cast<float>(channel(16)), 1.0f);
}

std::string CStudentClassroomManager::getConnectedClassroom() {
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    if (!m_spClassroomManager) {
        LogError("StudentClassroom manager::getConnectedClassroom - can't get connected classroom object.");
        return {};
    }
    if (!m_spClassroomManager->GetConnectedClassroom(spClassroom) || !spClassroom) {
        // Not in a classroom: the state every join starts from.
        LogDebug("StudentClassroom manager::getConnectedClassroom - can't get connected classroom object.");
        return {};
    }
    return spClassroom->GetId();
}

std::optional<QVariantMap> CStudentClassroomManager::getCurrentClassroomInformation() {
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    if (!m_spClassroomManager || !m_spClassroomManager->GetConnectedClassroom(spClassroom) || !spClassroom) {
        return std::nullopt;
    }
    const auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom);
    if (!spInfo) {
        LogError("StudentClassroomManager::getCurrentClassroomInformation - invalid input object.");
        return std::nullopt;
    }
    return QVariantMap{{kClassroomId, QString::fromStdString(spClassroom->GetId())},
                       {kClassroomName, ToQString(spClassroom->GetName())},
                       {kTeacherName, ToQString(spInfo->GetMachineName())},
                       {kClassroomOpenEnrollment, spClassroom->GetOpenEnrollment()}};
}

void CStudentClassroomManager::recordHitEvent(const QString& strCategory, const QString& strAction,
                                              const QString& strLabel, int nValue) {
    const auto spAnalytics = std::dynamic_pointer_cast<IBaseAnalytics>(m_spStudentManager);
    if (!spAnalytics) {
        LogError("StudentClassroomManager::recordHitEvent - null iBaseAnalytics");
        return;
    }
    spAnalytics->RecordHitEvent(orlune_utils::u16stringFromNSString(strCategory),
                                orlune_utils::u16stringFromNSString(strAction),
                                orlune_utils::u16stringFromNSString(strLabel), static_cast<std::uint32_t>(nValue));
}

QString CStudentClassroomManager::LocalizedText(const QString& strKey) {
    if (strKey == kDismissTextKey) {
        return QStringLiteral("Your teacher has sent you out of the classroom for a while.");
    }
    if (strKey == kDismissTitleKey) {
        return QStringLiteral("Sent out of the classroom");
    }
    return {};
}

}  // namespace orlune
