#include "OrluneAvahiDnsSdBackend.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <sys/socket.h>

#include <cstring>

#include "OrluneGuard.h"
#include "OrluneLogger.h"

struct COrluneAvahiDnsSdBackend::CBrowse {
    COrluneAvahiDnsSdBackend* pOwner = nullptr;
    AvahiServiceBrowser* pBrowser = nullptr;
    BrowseCallback callback;
};

struct COrluneAvahiDnsSdBackend::CResolve {
    COrluneAvahiDnsSdBackend* pOwner = nullptr;
    AvahiServiceResolver* pResolver = nullptr;
    AvahiTimeout* pTimeout = nullptr;
    ResolveCallback callback;
    bool bReported = false;
};

namespace {

// The backend whose callback this thread is running, if any: its loop
// thread already holds the poll's lock there.
thread_local const COrluneAvahiDnsSdBackend* t_pDispatching = nullptr;

class CDispatchScope {
public:
    explicit CDispatchScope(const COrluneAvahiDnsSdBackend* pBackend) : m_pPrevious(t_pDispatching) {
        t_pDispatching = pBackend;
    }
    ~CDispatchScope() { t_pDispatching = m_pPrevious; }
    CDispatchScope(const CDispatchScope&) = delete;
    CDispatchScope& operator=(const CDispatchScope&) = delete;

private:
    const COrluneAvahiDnsSdBackend* m_pPrevious;
};

void ClientCallback(AvahiClient* /*client*/, AvahiClientState state, void* /*userdata*/) {
    if (state == AVAHI_CLIENT_FAILURE) {
        orlune::LogError("COrluneAvahiDnsSdBackend - the connection to the service daemon failed.");
    }
}

void AvahiBrowseReport(AvahiServiceBrowser* /*browser*/, AvahiIfIndex interface, AvahiProtocol protocol,
                       AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                       AvahiLookupResultFlags /*flags*/, void* userdata) {
    auto* browse = static_cast<COrluneAvahiDnsSdBackend::CBrowse*>(userdata);
    if (browse == nullptr || browse->pOwner == nullptr) {
        return;
    }
    CDispatchScope scope(browse->pOwner);
    COrluneDnsSdInstance instance;
    instance.strName = name != nullptr ? name : "";
    instance.strType = type != nullptr ? type : "";
    instance.strDomain = domain != nullptr ? domain : "";
    instance.nInterface = interface;
    instance.nProtocol = protocol;
    browse->pOwner->OnBrowse(*browse, static_cast<int>(event), instance);
}

void AvahiResolveReport(AvahiServiceResolver* resolver, AvahiIfIndex /*interface*/, AvahiProtocol /*protocol*/,
                        AvahiResolverEvent event, const char* /*name*/, const char* /*type*/, const char* /*domain*/,
                        const char* /*hostName*/, const AvahiAddress* address, uint16_t /*port*/,
                        AvahiStringList* /*txt*/, AvahiLookupResultFlags /*flags*/, void* userdata) {
    auto* resolve = static_cast<COrluneAvahiDnsSdBackend::CResolve*>(userdata);
    if (resolve == nullptr || resolve->pOwner == nullptr) {
        return;
    }
    CDispatchScope scope(resolve->pOwner);
    std::vector<COrluneDnsSdAddress> addresses;
    int error = 0;
    if (event != AVAHI_RESOLVER_FOUND) {
        error = avahi_client_errno(avahi_service_resolver_get_client(resolver));
        if (error == 0) {
            error = AVAHI_ERR_FAILURE;
        }
    } else if (address != nullptr) {
        COrluneDnsSdAddress item;
        if (address->proto == AVAHI_PROTO_INET) {
            item.nFamily = AF_INET;
            std::memcpy(item.bytes.data(), &address->data.ipv4.address, 4);
        } else {
            item.nFamily = AF_INET6;
            std::memcpy(item.bytes.data(), address->data.ipv6.address, 16);
        }
        addresses.push_back(item);
    }
    resolve->pOwner->OnResolved(*resolve, error, addresses);
}

void AvahiResolveTimeout(AvahiTimeout* /*timeout*/, void* userdata) {
    auto* resolve = static_cast<COrluneAvahiDnsSdBackend::CResolve*>(userdata);
    if (resolve == nullptr || resolve->pOwner == nullptr) {
        return;
    }
    CDispatchScope scope(resolve->pOwner);
    resolve->pOwner->OnResolved(*resolve, IOrluneDnsSdBackend::kTimedOut, {});
}

}  // namespace

std::shared_ptr<COrluneAvahiDnsSdBackend> COrluneAvahiDnsSdBackend::Create(int& nError) {
    return ORLUNE_GUARDED(std::shared_ptr<COrluneAvahiDnsSdBackend>(), [&] {
        nError = 0;
        std::shared_ptr<COrluneAvahiDnsSdBackend> backend(new COrluneAvahiDnsSdBackend());
        backend->m_pPoll = avahi_threaded_poll_new();
        if (backend->m_pPoll == nullptr) {
            nError = AVAHI_ERR_NO_MEMORY;
            orlune::LogError("COrluneAvahiDnsSdBackend::Create - can't create the event loop.");
            return std::shared_ptr<COrluneAvahiDnsSdBackend>();
        }
        // Made before the loop thread runs, so no lock is needed yet.
        backend->m_pClient = avahi_client_new(avahi_threaded_poll_get(backend->m_pPoll),
                                              static_cast<AvahiClientFlags>(0), ClientCallback, nullptr, &nError);
        if (backend->m_pClient == nullptr) {
            // A computer without the daemon has no service browsing: a state
            // of the computer, not a failure of this program.
            const std::string strLine =
                std::string("COrluneAvahiDnsSdBackend::Create - no service daemon: ") + avahi_strerror(nError);
            if (nError == AVAHI_ERR_NO_DAEMON) {
                orlune::LogInfo(strLine);
            } else {
                orlune::LogError(strLine);
            }
            return std::shared_ptr<COrluneAvahiDnsSdBackend>();
        }
        if (avahi_threaded_poll_start(backend->m_pPoll) < 0) {
            nError = AVAHI_ERR_FAILURE;
            orlune::LogError("COrluneAvahiDnsSdBackend::Create - can't start the event loop.");
            return std::shared_ptr<COrluneAvahiDnsSdBackend>();
        }
        backend->m_bRunning = true;
        return backend;
    });
}

COrluneAvahiDnsSdBackend::~COrluneAvahiDnsSdBackend() {
    ORLUNE_GUARDED_VOID([&] {
        if (m_bRunning) {
            // Joins the loop thread: nothing runs concurrently afterwards.
            avahi_threaded_poll_stop(m_pPoll);
        }
        for (auto& [handle, resolve] : m_mapResolves) {
            if (resolve->pTimeout != nullptr) {
                avahi_threaded_poll_get(m_pPoll)->timeout_free(resolve->pTimeout);
            }
            if (resolve->pResolver != nullptr) {
                avahi_service_resolver_free(resolve->pResolver);
            }
        }
        m_mapResolves.clear();
        for (auto& [handle, browse] : m_mapBrowses) {
            avahi_service_browser_free(browse->pBrowser);
        }
        m_mapBrowses.clear();
        if (m_pClient != nullptr) {
            avahi_client_free(m_pClient);
        }
        if (m_pPoll != nullptr) {
            avahi_threaded_poll_free(m_pPoll);
        }
    });
}

bool COrluneAvahiDnsSdBackend::IsLoopThread() const {
    return t_pDispatching == this;
}

template <class Body>
void COrluneAvahiDnsSdBackend::Locked(Body&& body) {
    if (IsLoopThread()) {
        body();
        return;
    }
    avahi_threaded_poll_lock(m_pPoll);
    ORLUNE_GUARDED_VOID(body);
    avahi_threaded_poll_unlock(m_pPoll);
}

std::string COrluneAvahiDnsSdBackend::GetHostName() {
    std::string strName;
    Locked([&] {
        const char* pName = avahi_client_get_host_name(m_pClient);
        if (pName != nullptr) {
            strName = pName;
        }
    });
    return strName;
}

bool COrluneAvahiDnsSdBackend::Browse(const std::string& strType, const std::string& strDomain, BrowseCallback callback,
                                      Handle& hBrowse, int& nError) {
    bool started = false;
    nError = 0;
    Locked([&] {
        auto browse = std::make_unique<CBrowse>();
        browse->pOwner = this;
        browse->callback = std::move(callback);
        browse->pBrowser =
            avahi_service_browser_new(m_pClient, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, strType.c_str(), strDomain.c_str(),
                                      static_cast<AvahiLookupFlags>(0), AvahiBrowseReport, browse.get());
        if (browse->pBrowser == nullptr) {
            nError = avahi_client_errno(m_pClient);
            return;
        }
        hBrowse = m_nNextHandle++;
        m_mapBrowses.emplace(hBrowse, std::move(browse));
        started = true;
    });
    return started;
}

void COrluneAvahiDnsSdBackend::StopBrowse(Handle hBrowse) {
    Locked([&] {
        const auto found = m_mapBrowses.find(hBrowse);
        if (found == m_mapBrowses.end()) {
            return;
        }
        avahi_service_browser_free(found->second->pBrowser);
        m_mapBrowses.erase(found);
    });
}

bool COrluneAvahiDnsSdBackend::Resolve(const COrluneDnsSdInstance& instance, std::chrono::milliseconds timeout,
                                       ResolveCallback callback, Handle& hResolve, int& nError) {
    bool started = false;
    nError = 0;
    Locked([&] {
        auto resolve = std::make_unique<CResolve>();
        resolve->pOwner = this;
        resolve->callback = std::move(callback);
        resolve->pResolver =
            avahi_service_resolver_new(m_pClient, instance.nInterface, instance.nProtocol, instance.strName.c_str(),
                                       instance.strType.c_str(), instance.strDomain.c_str(), AVAHI_PROTO_INET,
                                       static_cast<AvahiLookupFlags>(0), AvahiResolveReport, resolve.get());
        if (resolve->pResolver == nullptr) {
            nError = avahi_client_errno(m_pClient);
            return;
        }
        struct timeval deadline {};
        avahi_elapse_time(&deadline, static_cast<unsigned>(timeout.count()), 0);
        resolve->pTimeout = avahi_threaded_poll_get(m_pPoll)->timeout_new(avahi_threaded_poll_get(m_pPoll), &deadline,
                                                                          AvahiResolveTimeout, resolve.get());
        hResolve = m_nNextHandle++;
        m_mapResolves.emplace(hResolve, std::move(resolve));
        started = true;
    });
    return started;
}

void COrluneAvahiDnsSdBackend::CancelResolve(Handle hResolve) {
    Locked([&] {
        const auto found = m_mapResolves.find(hResolve);
        if (found == m_mapResolves.end()) {
            return;
        }
        if (found->second->pTimeout != nullptr) {
            avahi_threaded_poll_get(m_pPoll)->timeout_free(found->second->pTimeout);
        }
        avahi_service_resolver_free(found->second->pResolver);
        m_mapResolves.erase(found);
    });
}

void COrluneAvahiDnsSdBackend::OnBrowse(CBrowse& browse, int nEvent, const COrluneDnsSdInstance& instance) {
    ORLUNE_GUARDED_VOID([&] {
        // A copy: the callback may stop this very browser.
        const BrowseCallback callback = browse.callback;
        switch (static_cast<AvahiBrowserEvent>(nEvent)) {
            case AVAHI_BROWSER_NEW:
                callback(BrowseEvent::eAdded, instance, 0);
                break;
            case AVAHI_BROWSER_REMOVE:
                callback(BrowseEvent::eRemoved, instance, 0);
                break;
            case AVAHI_BROWSER_FAILURE: {
                int error = avahi_client_errno(avahi_service_browser_get_client(browse.pBrowser));
                callback(BrowseEvent::eFailure, instance, error != 0 ? error : AVAHI_ERR_FAILURE);
                break;
            }
            default:  // all for now, cache exhausted: nothing to report
                break;
        }
    });
}

void COrluneAvahiDnsSdBackend::OnResolved(CResolve& resolve, int nError,
                                          const std::vector<COrluneDnsSdAddress>& addresses) {
    ORLUNE_GUARDED_VOID([&] {
        if (resolve.bReported) {
            return;
        }
        resolve.bReported = true;
        if (resolve.pTimeout != nullptr) {
            avahi_threaded_poll_get(m_pPoll)->timeout_update(resolve.pTimeout, nullptr);
        }
        const ResolveCallback callback = resolve.callback;
        callback(nError, addresses);
    });
}
