#include "helper/OrluneHelperManager.h"

#include "helper/COrluneSystemdHelperInstaller.h"
#include "OrluneGuard.h"
#include "processes/OrluneInstalledPaths.h"
#include "queue/OrluneMainQueue.h"
#include "logging/OrluneSystemLog.h"
#include "ipc/XPCManager.h"

OrluneHelperManager& OrluneHelperManager::SharedInstance() {
    static OrluneHelperManager manager;
    return manager;
}

OrluneHelperManager::OrluneHelperManager()
    : m_pInstaller(std::make_shared<COrluneSystemdHelperInstaller>(orlune::kStudentHelperSocketUnit)),
      m_strCarriedVersion(orlune::kStudentHelperVersion) {
    m_authQueue.Start();
}

OrluneHelperManager::~OrluneHelperManager() {
    m_authQueue.Stop(true);
}

void OrluneHelperManager::InstallHelperWithIdentifier(const std::string& strIdentifier, Callback installBlock,
                                                      Callback authorizationCancelledBlock, double dWaitToSpawnTime) {
    OrluneHelperManager& self = SharedInstance();
    {
        std::lock_guard<std::mutex> lock(self.m_lock);
        self.m_strHelperIdentifier = strIdentifier;
        self.m_installBlock = std::move(installBlock);
        self.m_authorizationCancelledBlock = std::move(authorizationCancelledBlock);
        self.m_dWaitToSpawnTime = dWaitToSpawnTime > 0 ? dWaitToSpawnTime : kDefaultWaitToSpawnTime;
        self.m_nFailedInstalls = 0;
    }
    if (orlune::COrluneMainQueue::IsMainThread()) {
        self.ConfigHelper();
    } else {
        orlune::COrluneMainQueue::Post([&self] { self.ConfigHelper(); });
    }
}

void OrluneHelperManager::UninstallHelper() {
    OrluneHelperManager& self = SharedInstance();
    const std::string strIdentifier = self.GetHelperIdentifier();
    if (strIdentifier.empty()) {
        return;
    }
    XPCManager::SendMessage("cleanAndKill", "cleanAndKill", strIdentifier, false, nullptr);
    XPCManager::CancelService(strIdentifier);
}

std::uint64_t OrluneHelperManager::GetHelperStatus() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nHelperStatus;
}

std::string OrluneHelperManager::GetHelperIdentifier() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strHelperIdentifier;
}

double OrluneHelperManager::GetWaitToSpawnTime() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dWaitToSpawnTime;
}

void OrluneHelperManager::SetInstaller(std::shared_ptr<IOrluneHelperInstaller> pInstaller) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pInstaller = std::move(pInstaller);
}

void OrluneHelperManager::SetCarriedVersion(const std::string& strVersion) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_strCarriedVersion = strVersion;
}

void OrluneHelperManager::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pNotInstalledTimer) {
        m_pNotInstalledTimer->Cancel();
        m_pNotInstalledTimer.reset();
    }
    m_nHelperStatus = eConfiguring;
    m_strHelperIdentifier.clear();
    m_installBlock = nullptr;
    m_authorizationCancelledBlock = nullptr;
    m_dWaitToSpawnTime = kDefaultWaitToSpawnTime;
    m_bInstalling = false;
    m_nFailedInstalls = 0;
    m_pInstaller = std::make_shared<COrluneSystemdHelperInstaller>(orlune::kStudentHelperSocketUnit);
    m_strCarriedVersion = orlune::kStudentHelperVersion;
}

std::string OrluneHelperManager::LastHelperVersion() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strCarriedVersion;
}

void OrluneHelperManager::ConfigHelper() {
    orlune::WriteSystemLog("configuring helper...");
    std::string strIdentifier;
    int nWaitMs = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nHelperStatus = eConfiguring;
        strIdentifier = m_strHelperIdentifier;
        nWaitMs = static_cast<int>(m_dWaitToSpawnTime * 1000);
        if (m_pNotInstalledTimer) {
            m_pNotInstalledTimer->Cancel();
        }
        m_pNotInstalledTimer = orlune::COrluneMainQueue::After(nWaitMs, [this] { ChangeStatusToNotInstalled(); });
    }
    XPCManager::SendMessage("getHelperVersion", "getHelperVersion", strIdentifier, false,
                            [this](const COrluneIPCMessage& reply) {
                                const auto version = reply.Get(XPCManager::kResponseKey);
                                OnVersionReply(version ? &*version : nullptr);
                            });
}

void OrluneHelperManager::OnVersionReply(const std::string* pVersion) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_bInstalling) {
            return;
        }
        if (m_pNotInstalledTimer) {
            m_pNotInstalledTimer->Cancel();
            m_pNotInstalledTimer.reset();
        }
    }
    if (pVersion == nullptr) {
        return;
    }
    const std::string strCarried = LastHelperVersion();
    orlune::WriteSystemLog("last version: " + strCarried);
    orlune::WriteSystemLog("installed version: " + *pVersion);
    SetHelperStatus(*pVersion == strCarried ? eCurrent : eOutdated);
}

void OrluneHelperManager::ChangeStatusToNotInstalled() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pNotInstalledTimer.reset();
    }
    SetHelperStatus(eNotInstalled);
}

void OrluneHelperManager::SetHelperStatus(std::uint64_t nStatus) {
    Callback installBlock;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (nStatus == m_nHelperStatus) {
            return;
        }
        m_nHelperStatus = nStatus;
        installBlock = m_installBlock;
    }
    switch (nStatus) {
        case eCurrent:
            if (installBlock) {
                ORLUNE_GUARDED_VOID([&] { installBlock(); });
            }
            break;
        case eOutdated:
            UpdateHelper();
            break;
        case eNotInstalled:
            InstallHelper();
            break;
        default:
            break;
    }
}

void OrluneHelperManager::UpdateHelper() {
    orlune::WriteSystemLog("updating helper...");
    UninstallHelper();
    SetHelperStatus(eNotInstalled);
}

void OrluneHelperManager::InstallHelper() {
    std::string strIdentifier;
    std::shared_ptr<IOrluneHelperInstaller> pInstaller;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bInstalling = true;
        strIdentifier = m_strHelperIdentifier;
        pInstaller = m_pInstaller;
    }
    auto pJob = std::make_shared<std::function<void()>>([this, strIdentifier, pInstaller] {
        orlune::WriteSystemLog("installing helper with identifier " + strIdentifier);
        const auto result = pInstaller ? pInstaller->Install(strIdentifier) : IOrluneHelperInstaller::EResult::Failed;
        if (result != IOrluneHelperInstaller::EResult::Cancelled) {
            orlune::WriteSystemLog(std::string("helper installation ") +
                                   (result == IOrluneHelperInstaller::EResult::Installed ? "succeded" : "failed") +
                                   ".");
        }
        orlune::COrluneMainQueue::Post([this, result] {
            Callback cancelled;
            bool bTryAgain = false;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_bInstalling = false;
                cancelled = m_authorizationCancelledBlock;
                if (result == IOrluneHelperInstaller::EResult::Failed) {
                    bTryAgain = ++m_nFailedInstalls < orlune::limits::kHelperInstallsPerRound;
                }
            }
            if (result == IOrluneHelperInstaller::EResult::Installed) {
                SetHelperStatus(eCurrent);
            } else if (bTryAgain) {
                ConfigHelper();
            } else if (result == IOrluneHelperInstaller::EResult::Failed) {
                orlune::WriteSystemLog("helper installation failed " +
                                       std::to_string(orlune::limits::kHelperInstallsPerRound) +
                                       " times; given up until the next request.");
                if (cancelled) {
                    ORLUNE_GUARDED_VOID([&] { cancelled(); });
                }
            } else if (cancelled) {
                ORLUNE_GUARDED_VOID([&] { cancelled(); });
            }
        });
    });
    if (!m_authQueue.AddMessage(pJob)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bInstalling = false;
    }
}
