#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "OrluneCommonDesktopLimits.h"
#include "helper/IOrluneHelperInstaller.h"
#include "queue/OrluneJobQueue.h"

namespace orlune {
class COrluneMainQueueTimer;
}

// Makes sure the privileged helper answers in the version this application
// carries. The check asks the helper for its version and waits
// waitToSpawnTime for the answer:
//
//   status 0 configuring    the question is out
//   status 1 not installed  no answer in time: install (authorise, then the
//                           installer); refused -> the cancelled callback
//   status 2 outdated       another version answered: "cleanAndKill", then 1
//   status 3 current        the carried version answered, or installed:
//                           the install callback
//
// A failed installation (no system bus, a masked unit: anything but a refused
// authorisation) starts the check again, once: the helper may answer by then.
// A second failure in the same round ends it as a refusal does (the cancelled
// callback), so a cause that stays is not retried for the life of the process;
// the next request starts a new round. An answer that comes while an
// installation runs is ignored (the installation decides). A wait of 0 or
// less counts as kDefaultWaitToSpawnTime: a helper started on demand needs a
// moment to answer, and without it every check would ask for authorisation.
//
// Main thread: checks, answers, status changes and callbacks run there; only
// the installation runs on the serial authorisation queue.
class OrluneHelperManager {
public:
    enum EHelperStatus : std::uint64_t {
        eConfiguring = 0,
        eNotInstalled = 1,
        eOutdated = 2,
        eCurrent = 3,
    };
    using Callback = std::function<void()>;

    // In seconds, as the callers give it.
    static constexpr double kDefaultWaitToSpawnTime =
        std::chrono::duration<double>(orlune::limits::kHelperSpawnWait).count();

    static OrluneHelperManager& SharedInstance();

    static void InstallHelperWithIdentifier(const std::string& strIdentifier, Callback installBlock,
                                            Callback authorizationCancelledBlock, double dWaitToSpawnTime);
    static void UninstallHelper();

    std::uint64_t GetHelperStatus() const;
    std::string GetHelperIdentifier() const;
    double GetWaitToSpawnTime() const;

    // The installer (by default systemd's, for the student helper's socket
    // unit) and the version the application carries; tests replace them.
    void SetInstaller(std::shared_ptr<IOrluneHelperInstaller> pInstaller);
    void SetCarriedVersion(const std::string& strVersion);
    // Forgets identifier, callbacks and status (tests).
    void Reset();

    ~OrluneHelperManager();

private:
    OrluneHelperManager();
    void ConfigHelper();
    void OnVersionReply(const std::string* pVersion);
    void SetHelperStatus(std::uint64_t nStatus);
    void ChangeStatusToNotInstalled();
    void InstallHelper();
    void UpdateHelper();
    std::string LastHelperVersion() const;

    mutable std::mutex m_lock;
    std::uint64_t m_nHelperStatus = eConfiguring;
    std::string m_strHelperIdentifier;
    Callback m_installBlock;
    Callback m_authorizationCancelledBlock;
    double m_dWaitToSpawnTime = kDefaultWaitToSpawnTime;
    bool m_bInstalling = false;
    // Installations of this round that failed.
    std::size_t m_nFailedInstalls = 0;
    std::shared_ptr<orlune::COrluneMainQueueTimer> m_pNotInstalledTimer;
    std::shared_ptr<IOrluneHelperInstaller> m_pInstaller;
    std::string m_strCarriedVersion;
    COrluneJobQueue m_authQueue;
};
