#include "OrluneFakeDnsSdBackend.h"

#include <sys/socket.h>

#include <memory>

COrluneFakeDnsSdBackend::COrluneFakeDnsSdBackend() : m_loopThread([this] { Loop(); }) {}

COrluneFakeDnsSdBackend::~COrluneFakeDnsSdBackend() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_cvChanged.notify_all();
    m_loopThread.join();
}

bool COrluneFakeDnsSdBackend::Browse(const std::string& strType, const std::string& strDomain, BrowseCallback callback,
                                     Handle& hBrowse, int& nError) {
    std::lock_guard<std::recursive_mutex> loop(m_loopLock);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto refused = m_mapRefusedTypes.find(strType); refused != m_mapRefusedTypes.end()) {
        nError = refused->second;
        return false;
    }
    hBrowse = m_nNextHandle++;
    m_mapBrowses.emplace(hBrowse, CBrowse{strType, strDomain, std::move(callback)});
    m_counts.nActiveBrowses = m_mapBrowses.size();
    m_cvChanged.notify_all();
    return true;
}

void COrluneFakeDnsSdBackend::StopBrowse(Handle hBrowse) {
    std::lock_guard<std::recursive_mutex> loop(m_loopLock);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapBrowses.erase(hBrowse);
    m_counts.nActiveBrowses = m_mapBrowses.size();
    m_cvChanged.notify_all();
}

bool COrluneFakeDnsSdBackend::Resolve(const COrluneDnsSdInstance& instance, std::chrono::milliseconds timeout,
                                      ResolveCallback callback, Handle& hResolve, int& nError) {
    std::lock_guard<std::recursive_mutex> loop(m_loopLock);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nRefuseResolve != 0) {
        nError = m_nRefuseResolve;
        return false;
    }
    hResolve = m_nNextHandle++;
    m_mapResolves.emplace(hResolve,
                          CResolve{instance, std::move(callback), std::chrono::steady_clock::now() + timeout, false});
    ++m_counts.nResolutionsStarted;
    m_counts.nActiveResolutions = m_mapResolves.size();
    m_cvChanged.notify_all();
    return true;
}

void COrluneFakeDnsSdBackend::CancelResolve(Handle hResolve) {
    std::lock_guard<std::recursive_mutex> loop(m_loopLock);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_mapResolves.erase(hResolve) != 0) {
        ++m_counts.nResolutionsCancelled;
    }
    m_counts.nActiveResolutions = m_mapResolves.size();
    m_cvChanged.notify_all();
}

void COrluneFakeDnsSdBackend::RefuseBrowse(const std::string& strType, int nError) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nError == 0) {
        m_mapRefusedTypes.erase(strType);
    } else {
        m_mapRefusedTypes[strType] = nError;
    }
}

void COrluneFakeDnsSdBackend::RefuseResolve(int nError) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nRefuseResolve = nError;
}

void COrluneFakeDnsSdBackend::Add(const std::string& strType, const std::string& strName) {
    Queue([this, strType, strName] { DeliverBrowse(strType, BrowseEvent::eAdded, strName, 0); });
}

void COrluneFakeDnsSdBackend::Remove(const std::string& strType, const std::string& strName) {
    Queue([this, strType, strName] { DeliverBrowse(strType, BrowseEvent::eRemoved, strName, 0); });
}

void COrluneFakeDnsSdBackend::FailBrowse(const std::string& strType, int nError) {
    Queue([this, strType, nError] { DeliverBrowse(strType, BrowseEvent::eFailure, {}, nError); });
}

void COrluneFakeDnsSdBackend::CompleteResolve(const std::string& strType, const std::string& strName,
                                              std::vector<COrluneDnsSdAddress> addresses) {
    Queue(
        [this, strType, strName, addresses = std::move(addresses)] { DeliverResolve(strType, strName, 0, addresses); });
}

void COrluneFakeDnsSdBackend::FailResolve(const std::string& strType, const std::string& strName, int nError) {
    Queue([this, strType, strName, nError] { DeliverResolve(strType, strName, nError, {}); });
}

void COrluneFakeDnsSdBackend::Post(std::function<void()> fn) {
    Queue(std::move(fn));
}

bool COrluneFakeDnsSdBackend::Drain(std::chrono::milliseconds watchdog) {
    auto done = std::make_shared<bool>(false);
    Queue([this, done] {
        std::lock_guard<std::mutex> lock(m_mutex);
        *done = true;
        m_cvChanged.notify_all();
    });
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, watchdog, [&] { return *done; });
}

COrluneFakeDnsSdBackend::CCounts COrluneFakeDnsSdBackend::Counts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

std::vector<std::string> COrluneFakeDnsSdBackend::BrowsedTypes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> types;
    for (const auto& [handle, browse] : m_mapBrowses) {
        types.push_back(browse.strType);
    }
    return types;
}

std::vector<std::string> COrluneFakeDnsSdBackend::BrowsedDomains() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> domains;
    for (const auto& [handle, browse] : m_mapBrowses) {
        domains.push_back(browse.strDomain);
    }
    return domains;
}

bool COrluneFakeDnsSdBackend::WaitFor(const std::function<bool(const CCounts&)>& holds,
                                      std::chrono::milliseconds watchdog) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvChanged.wait_for(lock, watchdog, [&] { return holds(m_counts); });
}

COrluneDnsSdAddress COrluneFakeDnsSdBackend::IPv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    COrluneDnsSdAddress address;
    address.nFamily = AF_INET;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

COrluneDnsSdAddress COrluneFakeDnsSdBackend::IPv6Loopback() {
    COrluneDnsSdAddress address;
    address.nFamily = AF_INET6;
    address.bytes[15] = 1;
    return address;
}

void COrluneFakeDnsSdBackend::Queue(std::function<void()> step) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps.push_back(std::move(step));
    m_cvChanged.notify_all();
}

bool COrluneFakeDnsSdBackend::TakeExpired(Handle& hResolve) {
    const auto now = std::chrono::steady_clock::now();
    for (auto& [handle, resolve] : m_mapResolves) {
        if (!resolve.bReported && resolve.deadline <= now) {
            hResolve = handle;
            return true;
        }
    }
    return false;
}

void COrluneFakeDnsSdBackend::Loop() {
    while (true) {
        std::function<void()> step;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (true) {
                if (m_bStopping) {
                    return;
                }
                if (!m_steps.empty()) {
                    step = std::move(m_steps.front());
                    m_steps.pop_front();
                    break;
                }
                Handle hExpired = 0;
                if (TakeExpired(hExpired)) {
                    step = [this, hExpired] {
                        ResolveCallback callback;
                        {
                            std::lock_guard<std::mutex> inner(m_mutex);
                            const auto found = m_mapResolves.find(hExpired);
                            if (found == m_mapResolves.end() || found->second.bReported) {
                                return;
                            }
                            found->second.bReported = true;
                            ++m_counts.nResolutionsTimedOut;
                            m_cvChanged.notify_all();
                            callback = found->second.callback;
                        }
                        callback(kTimedOut, {});
                    };
                    break;
                }
                auto next = std::chrono::steady_clock::time_point::max();
                for (const auto& [handle, resolve] : m_mapResolves) {
                    if (!resolve.bReported && resolve.deadline < next) {
                        next = resolve.deadline;
                    }
                }
                // Woken by a new step, a new resolution or the stop.
                if (next == std::chrono::steady_clock::time_point::max()) {
                    m_cvChanged.wait(lock);
                } else {
                    m_cvChanged.wait_until(lock, next);
                }
            }
        }
        std::lock_guard<std::recursive_mutex> loop(m_loopLock);
        step();
    }
}

void COrluneFakeDnsSdBackend::DeliverBrowse(const std::string& strType, BrowseEvent eEvent, const std::string& strName,
                                            int nError) {
    std::vector<Handle> handles;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [handle, browse] : m_mapBrowses) {
            if (browse.strType == strType) {
                handles.push_back(handle);
            }
        }
    }
    for (const Handle handle : handles) {
        BrowseCallback callback;
        COrluneDnsSdInstance instance;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_mapBrowses.find(handle);
            if (found == m_mapBrowses.end()) {
                continue;  // stopped by an earlier callback
            }
            callback = found->second.callback;
            instance.strName = strName;
            instance.strType = strType;
            instance.strDomain = found->second.strDomain;
            instance.nInterface = 2;
            instance.nProtocol = 0;
        }
        callback(eEvent, instance, nError);
    }
}

void COrluneFakeDnsSdBackend::DeliverResolve(const std::string& strType, const std::string& strName, int nError,
                                             const std::vector<COrluneDnsSdAddress>& addresses) {
    ResolveCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [handle, resolve] : m_mapResolves) {
            if (!resolve.bReported && resolve.instance.strType == strType && resolve.instance.strName == strName) {
                resolve.bReported = true;
                callback = resolve.callback;
                break;
            }
        }
    }
    if (callback) {
        callback(nError, addresses);
    }
}
