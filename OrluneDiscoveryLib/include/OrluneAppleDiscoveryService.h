#pragma once

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "IOrluneDnsSdBackend.h"
#include "OrluneDiscoveryLimits.h"
#include "OrluneDiscoveryService.h"

class COrluneDiscoveryServiceInfo;

// The network browser's service browsing: one DNS-SD browser per service type
// ("_afpovertcp._tcp", then "_workstation._tcp") in "local.", every instance
// resolved to its first IPv4 address and reported to the sink under its
// trimmed name; an instance that goes away is reported by name.
//
// Threads and locks:
// - Reports reach the sink on the backend's loop thread, one at a time, with
//   m_mutex held: the sink must not stop discovery from inside a report.
// - Start and Stop may come from any thread; the manager serialises them.
//   They call the backend without m_mutex, since its callbacks take it.
// - Each Start opens a session (a new COrluneDiscoveryServiceInfo). Every
//   callback checks under m_mutex that its session is still the open one, so
//   once Stop has returned nothing more is reported, even by a callback that
//   was already under way.
// - A resolution ends after the resolve time-out; Stop cancels those still
//   running. Stop also closes the backend, joining its loop thread.
//
// Always owned by a shared pointer (Start hands the session a weak one).
class COrluneAppleDiscoveryService : public COrluneDiscoveryService,
                                     public std::enable_shared_from_this<COrluneAppleDiscoveryService> {
public:
    using BackendFactory = std::function<std::shared_ptr<IOrluneDnsSdBackend>()>;
    using Handle = IOrluneDnsSdBackend::Handle;

    COrluneAppleDiscoveryService(const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents, BackendFactory fnMakeBackend,
                                 std::chrono::milliseconds resolveTimeout = orlune::limits::kServiceResolveTimeout);
    ~COrluneAppleDiscoveryService() override;

    // True when at least one type is browsed, or already started.
    bool Start() override;
    bool Stop() override;
    // Asked of the running backend, without the service's lock (the
    // backend's callbacks take it).
    std::string GetAnnouncedHostName() override;

    // Cuts a workstation suffix " [" + 17 bytes + "]" off a NUL-terminated
    // name in place; any other name stays whole.
    static void TrimWorkstationService(char* name);
    static void TrimServiceName(char* name);
    // The name a report carries for an instance name from the network: at
    // most orlune::limits::kServiceNameBufferBytes - 1 bytes of it, trimmed,
    // as UTF-16 (empty when it is not valid UTF-8).
    static orlune::q_string ReportedName(const std::string& strName);

    // The backend's callbacks (loop thread).
    void OnBrowseEvent(const std::shared_ptr<COrluneDiscoveryServiceInfo>& spSession,
                       IOrluneDnsSdBackend::BrowseEvent eEvent, const COrluneDnsSdInstance& instance, int nError);
    void OnResolveEvent(const std::shared_ptr<COrluneDiscoveryServiceInfo>& spSession, Handle hResolve,
                        const std::string& strName, int nError, const std::vector<COrluneDnsSdAddress>& addresses);

private:
    struct CClosed {
        std::shared_ptr<IOrluneDnsSdBackend> spBackend;
        std::list<Handle> lstBrowsers;
        std::set<Handle> setResolutions;
    };
    // Ends the session under m_mutex; Finish then releases its backend
    // objects without the lock.
    CClosed Close();
    static void Finish(CClosed closed);
    // Both with m_mutex held.
    void ReportResolved(const std::string& strName, const std::vector<COrluneDnsSdAddress>& addresses);
    void ReportRemoved(const std::string& strName);

    std::mutex m_mutex;
    bool m_bStarted = false;
    std::list<Handle> m_lstBrowsers;
    const std::list<std::string> m_lstServiceTypes;
    BackendFactory m_fnMakeBackend;
    std::chrono::milliseconds m_resolveTimeout;
    std::shared_ptr<IOrluneDnsSdBackend> m_spBackend;
    std::shared_ptr<COrluneDiscoveryServiceInfo> m_spSession;
    std::set<Handle> m_setResolutions;
};
