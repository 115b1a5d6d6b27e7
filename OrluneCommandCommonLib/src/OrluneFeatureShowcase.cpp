#include "OrluneFeatureShowcase.h"

#include "IOrluneEntityInfo.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageShowcaseStart.h"

COrluneFeatureShowcase::COrluneFeatureShowcase(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                               const std::shared_ptr<IOrluneEntityClassroom>& spClassroom)
    : COrluneFeatureBase(spTeacherManager, spClassroom) {}

orlune::FeatureType COrluneFeatureShowcase::GetType() const {
    return orlune::eFeatureShowcase;
}

bool COrluneFeatureShowcase::Run() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> runLock(GetRunLock());
        return RunLocked();
    });
}

bool COrluneFeatureShowcase::RunLocked() {
    if (!IsStopped()) {
        orlune::LogError("COrluneFeatureShowcase::Run - feature already running.");
        return false;
    }
    std::shared_ptr<ITeacherManager> spTeacherManager;
    if (!GetTeacherManager(spTeacherManager)) {
        orlune::LogError("COrluneFeatureShowcase::Run - teacher manager object is invalid.");
        return false;
    }
    // An audience left over from a showcase whose presenter left must not
    // take part in choosing the next presenter.
    RemoveAllUsers();
    if (StartFromStopped([&] { return StartLocked(*spTeacherManager); })) {
        return true;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
    m_strPresenterId.clear();
    m_bCommandActive = false;
    return false;
}

bool COrluneFeatureShowcase::StartLocked(ITeacherManager& teacherManager) {
    UserList vecSelected;
    if (!SetupUsers(vecSelected)) {
        orlune::LogError("COrluneFeatureShowcase::Run - setup users failed");
        return false;
    }
    if (vecSelected.empty()) {
        orlune::LogError("COrluneFeatureShowcase::Run - invalid selected user");
        SetStopped();
        return false;
    }
    const std::string strPresenterId = vecSelected.front()->GetId();
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        m_strPresenterId = strPresenterId;
    }
    std::shared_ptr<IOrluneEntityClassroom> spClassroom;
    if (!GetClassroom(spClassroom)) {
        orlune::LogError("COrluneFeatureShowcase::Run - cannot get classroom");
        SetStopped();
        return false;
    }
    UserList vecClassroom;
    spClassroom->GetUsers(orlune::eClassroomFilterAll, vecClassroom);
    AddUsersQuietly(vecClassroom);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        // The presenter may have left meanwhile; from here on a removal of
        // the presenter stops this run.
        std::shared_ptr<IOrluneEntity> spPresenter;
        if (!GetUser(strPresenterId, spPresenter) || !SetStartedIfHeld()) {
            orlune::LogError("COrluneFeatureShowcase::Run - invalid selected user");
            SetStopped();
            return false;
        }
        ++m_nRun;
        m_bCommandActive = true;
    }
    UserList vecAudience;
    GetUsers(vecAudience);
    return teacherManager.StartCommand(Self(weak_from_this()), vecAudience);
}

bool COrluneFeatureShowcase::Stop() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> runLock(GetRunLock());
        if (!IsStarted()) {
            orlune::LogError("COrluneFeatureShowcase::Stop - feature isn't running.");
            return false;
        }
        std::shared_ptr<ITeacherManager> spTeacherManager;
        if (!GetTeacherManager(spTeacherManager)) {
            orlune::LogError("COrluneFeatureShowcase::Stop - teacher manager object is invalid.");
            return false;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
            m_strPresenterId.clear();
            m_bCommandActive = false;
        }
        SetStopped();
        return spTeacherManager->StopCommand(Self(weak_from_this()));
    });
}

bool COrluneFeatureShowcase::RemoveUser(const std::string& strId) {
    if (!COrluneFeatureBase::RemoveUser(strId)) {
        return false;
    }
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        if (!m_bCommandActive || strId != m_strPresenterId) {
            return;
        }
        if (!m_upPresenterQueue) {
            std::weak_ptr<COrluneFeatureShowcase> wpSelf = weak_from_this();
            m_upPresenterQueue = std::make_unique<COrluneBaseQueue<std::uint64_t>>(
                [wpSelf](const std::shared_ptr<std::uint64_t>& spRun) {
                    if (auto spSelf = wpSelf.lock()) {
                        spSelf->StopForPresenterLeaving(*spRun);
                    }
                });
            m_upPresenterQueue->Start();
        }
        m_upPresenterQueue->AddMessage(std::make_shared<std::uint64_t>(m_nRun));
    });
    return true;
}

void COrluneFeatureShowcase::StopForPresenterLeaving(std::uint64_t nRun) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> runLock(GetRunLock());
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
            if (!m_bCommandActive || m_nRun != nRun) {
                return;
            }
            m_strPresenterId.clear();
            m_bCommandActive = false;
        }
        SetStopped();
        // A presenter that leaves ends its showcase: an ordinary turn of a lesson.
        orlune::LogInfo("COrluneFeatureShowcase::StopForPresenterLeaving - presenter left, showcase stopped.");
        UserList vecAudience;
        std::shared_ptr<ITeacherManager> spTeacherManager;
        if (GetUsers(vecAudience) && GetTeacherManager(spTeacherManager)) {
            spTeacherManager->StopCommand(Self(weak_from_this()));
        }
        // The audience of this run is done with; a new run chooses again.
        RemoveAllUsers();
    });
}

bool COrluneFeatureShowcase::GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        if (m_strPresenterId.empty()) {
            return false;
        }
        std::shared_ptr<IOrluneEntity> spPresenter;
        if (!GetUser(m_strPresenterId, spPresenter) || !spPresenter) {
            return false;
        }
        auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spPresenter);
        if (!spInfo) {
            return false;
        }
        auto spStart = std::dynamic_pointer_cast<COrluneMessageShowcaseStart>(
            COrluneMessageFactory::CreateMessage(orlune::eShowcaseStart));
        if (!spStart) {
            return false;
        }
        spStart->m_nIpAddress = spInfo->GetIPAddress();
        spStart->m_nPort = kShowcasePort;
        spStart->m_eDisplayOption = IDemoData::eWindow;
        spStart->m_nSourceMCSId = spInfo->GetMCSId();
        spMessage = spStart;
        return true;
    });
}

bool COrluneFeatureShowcase::OnAddedUsers(const UserList& vecUsers) {
    return LateStart(weak_from_this(), vecUsers);
}

std::string COrluneFeatureShowcase::GetPresenterId() {
    std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
    return m_strPresenterId;
}
