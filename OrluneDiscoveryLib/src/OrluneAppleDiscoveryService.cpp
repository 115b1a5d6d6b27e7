#include "OrluneAppleDiscoveryService.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "OrluneDiscoveryServiceInfo.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneStringHelpers.h"

namespace {

const char* const kDomainName = "local.";
// " [" + 17 bytes + "]": the hardware address a workstation instance carries.
constexpr std::size_t kWorkstationSuffix = 20;

// The name as NUL-terminated UTF-8 in a zero-filled buffer; a name too long
// for it is cut before a character that would not fit whole.
std::array<char, orlune::limits::kServiceNameBufferBytes> NameBuffer(const std::string& strName) {
    std::array<char, orlune::limits::kServiceNameBufferBytes> buffer{};
    std::size_t length = std::min(strName.size(), buffer.size() - 1);
    if (length < strName.size()) {
        while (length > 0 && (static_cast<unsigned char>(strName[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(buffer.data(), strName.data(), length);
    return buffer;
}

}  // namespace

COrluneAppleDiscoveryService::COrluneAppleDiscoveryService(const std::shared_ptr<IOrluneDiscoveryEvents>& spEvents,
                                                           BackendFactory fnMakeBackend,
                                                           std::chrono::milliseconds resolveTimeout)
    : COrluneDiscoveryService(spEvents),
      m_lstServiceTypes{"_afpovertcp._tcp", "_workstation._tcp"},
      m_fnMakeBackend(std::move(fnMakeBackend)),
      m_resolveTimeout(resolveTimeout) {}

COrluneAppleDiscoveryService::~COrluneAppleDiscoveryService() {
    // Released while started (only when its owner skipped Stop): the searches
    // end with the service rather than run on for nobody.
    ORLUNE_GUARDED_VOID([&] {
        CClosed closed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            closed = Close();
        }
        Finish(std::move(closed));
    });
}

bool COrluneAppleDiscoveryService::Start() {
    const bool started = ORLUNE_GUARDED(false, [&] {
        std::shared_ptr<COrluneDiscoveryServiceInfo> spSession;
        std::shared_ptr<IOrluneDnsSdBackend> spBackend;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStarted) {
                orlune::LogDebug("COrluneAppleDiscoveryService::Start - service already started");
                return true;
            }
            orlune::LogDebug("Start Discovery Service");
            m_spBackend = m_fnMakeBackend ? m_fnMakeBackend() : nullptr;
            m_spSession = std::make_shared<COrluneDiscoveryServiceInfo>();
            m_spSession->SetInstance(shared_from_this());
            spSession = m_spSession;
            spBackend = m_spBackend;
        }
        if (!spBackend) {
            // The backend said why (no daemon is the usual reason).
            orlune::LogInfo("COrluneAppleDiscoveryService::Start - can't create an instance of a browser object");
        }
        for (const auto& strType : m_lstServiceTypes) {
            if (!spBackend) {
                continue;
            }
            std::weak_ptr<COrluneDiscoveryServiceInfo> wpSession = spSession;
            auto callback = [wpSession](IOrluneDnsSdBackend::BrowseEvent eEvent, const COrluneDnsSdInstance& instance,
                                        int nError) {
                const auto session = wpSession.lock();
                const auto service = session ? session->GetInstance() : nullptr;
                if (service) {
                    service->OnBrowseEvent(session, eEvent, instance, nError);
                }
            };
            Handle hBrowse = 0;
            int nError = 0;
            if (!spBackend->Browse(strType, kDomainName, std::move(callback), hBrowse, nError)) {
                orlune::LogError("COrluneAppleDiscoveryService::Start - error [" + std::to_string(nError) +
                                 "] when searching for services");
                continue;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lstBrowsers.push_back(hBrowse);
            m_bStarted = true;
        }
        CClosed closed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStarted) {
                return true;
            }
            closed = Close();
        }
        Finish(std::move(closed));
        return false;
    });
    if (!started) {
        ORLUNE_GUARDED_VOID([&] {
            CClosed closed;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_bStarted) {
                    closed = Close();
                }
            }
            Finish(std::move(closed));
        });
    }
    return started;
}

std::string COrluneAppleDiscoveryService::GetAnnouncedHostName() {
    return ORLUNE_GUARDED(std::string(), [&] {
        std::shared_ptr<IOrluneDnsSdBackend> spBackend;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            spBackend = m_spBackend;
        }
        return spBackend ? spBackend->GetHostName() : std::string();
    });
}

bool COrluneAppleDiscoveryService::Stop() {
    return ORLUNE_GUARDED(false, [&] {
        CClosed closed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_bStarted) {
                orlune::LogDebug("COrluneAppleDiscoveryService::Stop - service already stopped");
                return true;
            }
            orlune::LogDebug("Stop Discovery Service");
            closed = Close();
        }
        Finish(std::move(closed));
        return true;
    });
}

COrluneAppleDiscoveryService::CClosed COrluneAppleDiscoveryService::Close() {
    if (m_spSession) {
        m_spSession->Release();
        m_spSession.reset();
    }
    CClosed closed;
    closed.spBackend = std::move(m_spBackend);
    closed.lstBrowsers = std::move(m_lstBrowsers);
    closed.setResolutions = std::move(m_setResolutions);
    m_spBackend.reset();
    m_lstBrowsers.clear();
    m_setResolutions.clear();
    m_bStarted = false;
    return closed;
}

void COrluneAppleDiscoveryService::Finish(CClosed closed) {
    if (!closed.spBackend) {
        return;
    }
    for (const Handle hResolve : closed.setResolutions) {
        closed.spBackend->CancelResolve(hResolve);
    }
    for (const Handle hBrowse : closed.lstBrowsers) {
        closed.spBackend->StopBrowse(hBrowse);
    }
}

void COrluneAppleDiscoveryService::OnBrowseEvent(const std::shared_ptr<COrluneDiscoveryServiceInfo>& spSession,
                                                 IOrluneDnsSdBackend::BrowseEvent eEvent,
                                                 const COrluneDnsSdInstance& instance, int nError) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!spSession || spSession != m_spSession || !m_spBackend) {
            return;  // a session closed meanwhile
        }
        switch (eEvent) {
            case IOrluneDnsSdBackend::BrowseEvent::eFailure:
                orlune::LogError("NetServiceBrowserCallback - received error" + std::to_string(nError));
                return;
            case IOrluneDnsSdBackend::BrowseEvent::eRemoved:
                ReportRemoved(instance.strName);
                return;
            case IOrluneDnsSdBackend::BrowseEvent::eAdded:
                break;
        }
        std::weak_ptr<COrluneDiscoveryServiceInfo> wpSession = spSession;
        // The name as browsed: the report carries it, not a resolved one.
        const std::string strName = instance.strName;
        Handle hResolve = 0;
        int nResolveError = 0;
        // Callbacks run on this thread, which is here: the handle is in the
        // holder before the resolution can report.
        auto holder = std::make_shared<Handle>(0);
        const bool started = m_spBackend->Resolve(
            instance, m_resolveTimeout,
            [wpSession, strName, holder](int nResult, const std::vector<COrluneDnsSdAddress>& addresses) {
                const auto session = wpSession.lock();
                const auto service = session ? session->GetInstance() : nullptr;
                if (service) {
                    service->OnResolveEvent(session, *holder, strName, nResult, addresses);
                }
            },
            hResolve, nResolveError);
        if (!started) {
            orlune::LogError("NetServiceBrowserCallback - error [" + std::to_string(nResolveError) +
                             "] when resolving a service");
            return;
        }
        *holder = hResolve;
        m_setResolutions.insert(hResolve);
    });
}

void COrluneAppleDiscoveryService::OnResolveEvent(const std::shared_ptr<COrluneDiscoveryServiceInfo>& spSession,
                                                  Handle hResolve, const std::string& strName, int nError,
                                                  const std::vector<COrluneDnsSdAddress>& addresses) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!spSession || spSession != m_spSession || !m_spBackend || m_setResolutions.erase(hResolve) == 0) {
            return;  // closed meanwhile: Stop cancels what was left
        }
        if (nError != 0) {
            orlune::LogError("NetServiceBrowserResolveCallback - received error" + std::to_string(nError));
        } else {
            ReportResolved(strName, addresses);
        }
        // The first completion ends the resolution.
        m_spBackend->CancelResolve(hResolve);
    });
}

void COrluneAppleDiscoveryService::ReportResolved(const std::string& strName,
                                                  const std::vector<COrluneDnsSdAddress>& addresses) {
    const auto ipv4 = std::find_if(addresses.begin(), addresses.end(),
                                   [](const COrluneDnsSdAddress& address) { return address.nFamily == AF_INET; });
    if (ipv4 == addresses.end()) {
        return;  // IPv6 only: never reported as resolved
    }
    // The four bytes as they lie on the wire: a u32 in network byte order.
    std::uint32_t nIPv4 = 0;
    std::memcpy(&nIPv4, ipv4->bytes.data(), sizeof(nIPv4));
    COrluneDiscoveryService::NotifyServiceResolved(ReportedName(strName), nIPv4);
}

void COrluneAppleDiscoveryService::ReportRemoved(const std::string& strName) {
    COrluneDiscoveryService::NotifyServiceRemoved(ReportedName(strName));
}

orlune::q_string COrluneAppleDiscoveryService::ReportedName(const std::string& strName) {
    auto buffer = NameBuffer(strName);
    TrimWorkstationService(buffer.data());
    return orlune::utf8_To_q_string(buffer.data());
}

void COrluneAppleDiscoveryService::TrimWorkstationService(char* name) {
    const std::size_t length = std::strlen(name);
    if (length == 0) {
        orlune::LogError("COrluneAppleDiscoveryService::TrimWorkstationService - invalid service name");
        return;
    }
    // Shorter names cannot hold the suffix; measuring back from their end
    // would point before the buffer.
    if (length < kWorkstationSuffix || name[length - 1] != ']') {
        return;
    }
    char* bracket = std::strstr(name, " [");
    if (bracket != nullptr && bracket == name + (length - kWorkstationSuffix)) {
        *bracket = '\0';
    }
}

void COrluneAppleDiscoveryService::TrimServiceName(char* name) {
    if (name == nullptr) {
        orlune::LogError("COrluneAppleDiscoveryService::TrimServiceName - invalid service name");
        return;
    }
    TrimWorkstationService(name);
}
