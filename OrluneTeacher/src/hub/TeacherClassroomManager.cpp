#include "hub/TeacherClassroomManager.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "conversions/OrluneEntityHelpers.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneTeacherLimits.h"
#include "settings/OrluneSpecialFolders.h"
#include "conversions/OrluneQtStringConversions.h"
#include "hub/TeacherClassroomEventsImpl.h"
#include "hub/TeacherDiscoveryEventsImpl.h"
#include "hub/TeacherNotifications.h"

namespace orlune {

namespace tn = teacher_notifications;

namespace {

std::string Id(const QString& strId) {
    return orlune_utils::stringFromNSString(strId);
}

QVariantMap ClassroomInfo(const std::shared_ptr<IOrluneEntityClassroom>& spClassroom, const QString& strId) {
    return {{tn::kClassroomName, orlune_utils::NSStringFromU16String(spClassroom->GetName())},
            {tn::kClassroomGUID, strId}};
}

}  // namespace

std::shared_ptr<TeacherClassroomManager> TeacherClassroomManager::Create(CDependencies dependencies) {
    std::shared_ptr<TeacherClassroomManager> spHub(new TeacherClassroomManager(std::move(dependencies)));
    if (!spHub->startTeacherManager()) {
        LogWarning("TeacherClassroomManager: failed to startTeacherManager");
    }
    spHub->m_pDemoManager = spHub->m_dependencies.spDemoDisplay
                                ? spHub->m_dependencies.spDemoDisplay
                                : std::make_shared<CTeacherDemoDisplay>(spHub->m_dependencies.demoWindowOrigin);
    return spHub;
}

TeacherClassroomManager::TeacherClassroomManager(CDependencies dependencies)
    : m_dependencies(std::move(dependencies)),
      m_spCenter(m_dependencies.spCenter ? m_dependencies.spCenter : COrluneNotificationCenter::defaultCenter()) {}

TeacherClassroomManager::~TeacherClassroomManager() = default;

std::shared_ptr<ITeacherDataRequest> TeacherClassroomManager::GetTeacherData() const {
    return m_spTeacherData;
}

void TeacherClassroomManager::setLiveViewWindows(std::shared_ptr<ITeacherLiveViewWindows> spWindows) {
    m_spLiveViewWindows = std::move(spWindows);
}

void TeacherClassroomManager::post(const QString& strName, const void* pSender, const QVariantMap& mapInfo) {
    m_spCenter->post(strName, pSender, mapInfo);
}

void TeacherClassroomManager::postFeaturesChanged() {
    post(tn::kFeaturesChanged, this);
}

bool TeacherClassroomManager::startTeacherManager() {
    return ORLUNE_GUARDED(false, [&] {
        m_spTeacherData = std::make_shared<CTeacherData>(m_dependencies.spPreferences, m_dependencies.buildInfo);
        m_spTeacherClassroomEvents = std::make_shared<CTeacherClassroomEventsImpl>(weak_from_this(), m_spCenter);
        m_spTeacherDiscoveryEvents = std::make_shared<CTeacherDiscoveryEventsImpl>(m_spCenter);
        GetOrluneLogger()->LogMessage("Version " + m_spTeacherData->GetAppVersion(), eApplication);

        CTeacherCore core;
        if (m_dependencies.coreFactory) {
            core = m_dependencies.coreFactory(m_spTeacherData, m_spTeacherClassroomEvents, eClassroomManagerPersisted);
        }
        m_spTeacherManager = core.spTeacherManager;
        if (!m_spTeacherManager) {
            return false;
        }
        std::error_code error;
        const auto strFolder = OrluneSpecialFolders::getOrluneCurrentUserClassroomSettingsPath(true, error);
        if (strFolder && core.spClassroomManager) {
            const auto strUtf16 = orlune_utils::u16stringFromNSString(QString::fromStdString(*strFolder) + "/");
            if (!core.spClassroomManager->InitializeStorage(strUtf16, {}, eStorageXml)) {
                LogError(
                    "TeacherClassroomManager::startTeacherManager - failed to initialize classroom manager storage");
            }
        }
        m_spFeatureManager = core.spFeatureManager;
        m_spClassroomManager = core.spClassroomManager;
        m_spDiscoveryManager = core.spDiscoveryManager;
        return m_spTeacherManager->Start();
    });
}

void TeacherClassroomManager::uninit() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_spTeacherManager) {
            m_spTeacherManager->Stop(false);
            m_spTeacherManager.reset();
        }
        if (m_spTeacherClassroomEvents) {
            m_spTeacherClassroomEvents->Close();
        }
        m_spTeacherDiscoveryEvents.reset();
        m_spTeacherClassroomEvents.reset();
        m_spTeacherData.reset();
    });
}

void TeacherClassroomManager::onStatusChanged(int nState) {
    post(tn::kClassroomStateChanged, nullptr, {{tn::kClassroomState, QVariant::fromValue(static_cast<uint>(nState))}});
}

void TeacherClassroomManager::onStudentJoin(const std::shared_ptr<IOrluneEntityUser>& spUser) {
    post(tn::kStudentJoin, this, orlune_utils::cloneStudentInfo(orlune_utils::studentInfoFromEntityUser(spUser)));
    if (auto spFeatureManager = GetFeatureManager()) {
        spFeatureManager->AddUser(spUser);
    } else {
        LogError("TeacherClassroomManager::onStudentJoin - null feature manager");
    }
}

void TeacherClassroomManager::onStudentLeave(const std::shared_ptr<IOrluneEntityUser>& spUser) {
    post(tn::kStudentLeave, this, orlune_utils::studentInfoFromEntityUser(spUser));
    // The core took the student out of its features first; a feature left
    // without students has stopped.
    postFeaturesChanged();
}

bool TeacherClassroomManager::startClassroom(const QString& strClassroomId) {
    LogInfo("TeacherClassroomManager::startClassroom");
    auto spClassroom = getClassroom(strClassroomId);
    if (!spClassroom) {
        LogError("TeacherClassroomManager: startClassroom - invalid classroom object");
        return false;
    }
    if (!m_spTeacherManager) {
        LogError("TeacherClassroomManager::startClassroom - null teacher manager");
        return false;
    }
    const bool bStarted = m_spTeacherManager->StartClassroom(spClassroom->GetId());
    post(tn::kStartClassroom, this, ClassroomInfo(spClassroom, strClassroomId));
    return bStarted;
}

void TeacherClassroomManager::stopClassroom() {
    LogInfo("TeacherClassroomManager::stopClassroom");
    if (auto spFeatureManager = GetFeatureManager()) {
        spFeatureManager->StopAll();
    } else {
        LogError("TeacherClassroomManager::stopClassroom - null feature manager");
    }
    if (m_spTeacherManager) {
        m_spTeacherManager->StopClassroom();
    } else {
        LogError("TeacherClassroomManager::stopClassroom - null teacher manager");
    }
    stopLiveViewWindows();
    postFeaturesChanged();
}

QString TeacherClassroomManager::newClassroom(const QString& strName, bool bUsePassword, const QString& strPassword,
                                              const QString& strDescription, bool bMakeDefault, bool /*bGlobal*/,
                                              bool bOpenEnrollment) {
    return ORLUNE_GUARDED(QString(""), [&] {
        auto spManager = GetClassroomManager();
        if (!spManager) {
            LogError("TeacherClassroomManager: newClassroom - null classroom manager");
            return QString("");
        }
        std::shared_ptr<IOrluneEntityClassroom> spClassroom;
        if (!spManager->CreateClassroom(spClassroom) || !spClassroom) {
            LogError("TeacherClassroomManager: newClassroom - failed to create classroom");
            return QString("");
        }
        spClassroom->SetName(orlune_utils::u16stringFromNSString(strName));
        if (!strDescription.isEmpty()) {
            spClassroom->SetDescription(orlune_utils::u16stringFromNSString(strDescription));
        }
        if (bUsePassword && !strPassword.isEmpty()) {
            spClassroom->SetPassword(orlune_utils::u16stringFromNSString(strPassword));
        }
        spClassroom->SetOpenEnrollment(bOpenEnrollment);
        if (!spManager->AddClassroom(spClassroom)) {
            LogError("TeacherClassroomManager: newClassroom - failed to store classroom");
            return QString("");
        }
        const QString strId = orlune_utils::NSStringFromString(spClassroom->GetId());
        if (bMakeDefault) {
            updateDefaultClassroom(strId);
        }
        return strId;
    });
}

bool TeacherClassroomManager::waitForTheClassToEnd() {
    // The core's own stop already waits for the last words to the students;
    // what is left is its queue's turn, which takes milliseconds.
    if (!m_spTeacherManager)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + limits::kClassEndWait;
    while (!m_spTeacherManager->IsClassroomStopped()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            LogError("TeacherClassroomManager::openClassroom - the running class did not end in time");
            return false;
        }
        std::this_thread::sleep_for(limits::kClassEndStep);
    }
    return true;
}

bool TeacherClassroomManager::openClassroom(const QString& strClassroomId, bool bStopFirst) {
    LogInfo("TeacherClassroomManager::openClassroom");
    if (bStopFirst) {
        stopClassroom();
        waitForTheClassToEnd();
    }
    auto spClassroom = getClassroom(strClassroomId);
    if (!spClassroom) {
        LogError("TeacherClassroomManager: openClassroom - invalid classroom object");
        return false;
    }
    const QVariantMap mapInfo = ClassroomInfo(spClassroom, strClassroomId);
    post(tn::kOpenClassroom, this, mapInfo);
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
    spClassroom->GetUsers(eClassroomFilterAll, vecUsers);
    for (const auto& spUser : vecUsers) {
        post(tn::kAddClassStudent, this, orlune_utils::studentInfoFromEntityUser(spUser));
    }
    post(tn::kOpenClassroomDone, this, mapInfo);
    return startClassroom(strClassroomId);
}

bool TeacherClassroomManager::updateClassroom(const QString& strClassroomId, const QString& strName,
                                              const QString& strPassword, const QString& strDescription,
                                              bool bMakeDefault, bool /*bGlobal*/, bool bOpenEnrollment) {
    return ORLUNE_GUARDED(false, [&] {
        auto spManager = GetClassroomManager();
        if (!spManager) {
            LogError("TeacherClassroomManager::updateClassroom - null classroom manager");
            return false;
        }
        std::shared_ptr<IOrluneEntityClassroom> spClassroom;
        if (!spManager->GetClassroom(Id(strClassroomId), spClassroom) || !spClassroom) {
            LogError("TeacherClassroomManager: updateClassroom - failed to retrieve classroom");
            return false;
        }
        const orlune::q_string strFormerName = spClassroom->GetName();
        const orlune::q_string strFormerDescription = spClassroom->GetDescription();
        const orlune::q_string strFormerPassword = spClassroom->GetPassword();
        const bool bFormerOpenEnrollment = spClassroom->GetOpenEnrollment();
        spClassroom->SetName(orlune_utils::u16stringFromNSString(strName));
        spClassroom->SetDescription(orlune_utils::u16stringFromNSString(strDescription));
        spClassroom->SetPassword(orlune_utils::u16stringFromNSString(strPassword));
        spClassroom->SetOpenEnrollment(bOpenEnrollment);
        if (!spManager->UpdateClassroom(spClassroom)) {
            LogError("TeacherClassroomManager::updateClassroom - failed to store classroom");
            // the classroom held in memory goes back to what its file says,
            // so that neither the windows nor a later save show the refused
            // change as if it were kept
            spClassroom->SetName(strFormerName);
            spClassroom->SetDescription(strFormerDescription);
            spClassroom->SetPassword(strFormerPassword);
            spClassroom->SetOpenEnrollment(bFormerOpenEnrollment);
            return false;
        }
        if (bMakeDefault) {
            updateDefaultClassroom(strClassroomId);
        } else if (getDefaultClassroomId() == strClassroomId) {
            updateDefaultClassroom("");
        }
        post(tn::kClassroomUpdated, this, ClassroomInfo(spClassroom, strClassroomId));
        return true;
    });
}

void TeacherClassroomManager::deleteClassroom(const QString& strClassroomId) {
    auto spManager = GetClassroomManager();
    if (!spManager) {
        LogError("TeacherClassroomManager::deleteClassroom - null classroom manager");
        return;
    }
    spManager->RemoveClassroom(Id(strClassroomId));
    if (getDefaultClassroomId() == strClassroomId) {
        updateDefaultClassroom("");
    }
}

void TeacherClassroomManager::refreshClassrooms() {
    if (auto spManager = GetClassroomManager()) {
        spManager->RefreshStorage();
    } else {
        LogError("TeacherClassroomManager::refreshClassrooms - null classroom manager");
    }
}

QVariantList TeacherClassroomManager::getClassroomList() {
    QVariantList listClassrooms;
    auto spManager = GetClassroomManager();
    if (!spManager) {
        LogError("TeacherClassroomManager::getClassroomList - null classroom manager");
        return listClassrooms;
    }
    std::vector<std::shared_ptr<IOrluneEntityClassroom>> vecClassrooms;
    if (!spManager->GetClassrooms(IOrluneClassroomManager::eFilterAll, vecClassrooms)) {
        LogError("TeacherClassroomManager::getClassroomList - failed to retrieve available classrooms");
        return listClassrooms;
    }
    for (const auto& spClassroom : vecClassrooms) {
        listClassrooms.push_back(
            QVariantMap{{tn::kClassroomGUID, orlune_utils::NSStringFromString(spClassroom->GetId())},
                        {tn::kClassroomName, orlune_utils::NSStringFromU16String(spClassroom->GetName())}});
    }
    std::stable_sort(listClassrooms.begin(), listClassrooms.end(), [](const QVariant& a, const QVariant& b) {
        return QString::compare(a.toMap().value(tn::kClassroomName).toString(),
                                b.toMap().value(tn::kClassroomName).toString(), Qt::CaseInsensitive) < 0;
    });
    return listClassrooms;
}

std::shared_ptr<IOrluneEntityClassroom> TeacherClassroomManager::getClassroom(const QString& strClassroomId) {
    auto spManager = GetClassroomManager();
    if (!spManager) {
        LogError("TeacherClassroomManager::getClassroom - null classroom manager");
        return {};
    }
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    if (!spManager->GetClassroom(Id(strClassroomId), spClassroom) || !spClassroom) {
        LogError("TeacherClassroomManager::getClassroom - failed to retrieve classroom");
        return {};
    }
    return spClassroom;
}

QString TeacherClassroomManager::getDefaultClassroomId() {
    if (!m_dependencies.spPreferences) {
        return {};
    }
    const auto strId = m_dependencies.spPreferences->GetString(CTeacherPreferences::kDefaultClassroomGUID);
    return strId ? QString::fromStdString(*strId) : QString();
}

void TeacherClassroomManager::updateDefaultClassroom(const QString& strClassroomId) {
    if (m_dependencies.spPreferences) {
        m_dependencies.spPreferences->SetString(CTeacherPreferences::kDefaultClassroomGUID,
                                                strClassroomId.toStdString());
    }
}

bool TeacherClassroomManager::saveClassroomToStorage(const QString& strClassroomId) {
    auto spClassroom = getClassroom(strClassroomId);
    if (!spClassroom) {
        LogError("TeacherClassroomManager::saveClassroomToStorage - classroom not found");
        return false;
    }
    auto spManager = GetClassroomManager();
    if (!spManager || !spManager->UpdateClassroom(spClassroom)) {
        LogError("TeacherClassroomManager::saveClassroomToStorage - cannot update classroom");
        return false;
    }
    return true;
}

std::uint32_t TeacherClassroomManager::getClassroomStudentsCount(const QString& strClassroomId) {
    auto spClassroom = getClassroom(strClassroomId);
    if (!spClassroom) {
        LogError("TeacherClassroomManager::getClassroomStudentsCount - classroom not found");
        return 0;
    }
    std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers;
    if (!spClassroom->GetUsers(eClassroomFilterAll, vecUsers)) {
        LogError("TeacherClassroomManager::getClassroomStudentsCount - cannot get class users list");
        return 0;
    }
    return static_cast<std::uint32_t>(vecUsers.size());
}

}  // namespace orlune
