#pragma once

// Test helper: a DNS-SD backend driven by the test. It keeps the backend's
// contract: one loop thread runs every callback, holding a loop lock that
// calls from other threads take, so a callback never starts after
// StopBrowse or CancelResolve has returned. Resolutions time out on the loop
// thread. The test's steps (Add, Remove, CompleteResolve, ...) are queued and
// run on the loop thread in order; Drain waits until all queued so far ran.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IOrluneDnsSdBackend.h"

class COrluneFakeDnsSdBackend : public IOrluneDnsSdBackend {
public:
    COrluneFakeDnsSdBackend();
    ~COrluneFakeDnsSdBackend() override;

    COrluneFakeDnsSdBackend(const COrluneFakeDnsSdBackend&) = delete;
    COrluneFakeDnsSdBackend& operator=(const COrluneFakeDnsSdBackend&) = delete;

    bool Browse(const std::string& strType, const std::string& strDomain, BrowseCallback callback, Handle& hBrowse,
                int& nError) override;
    void StopBrowse(Handle hBrowse) override;
    bool Resolve(const COrluneDnsSdInstance& instance, std::chrono::milliseconds timeout, ResolveCallback callback,
                 Handle& hResolve, int& nError) override;
    void CancelResolve(Handle hResolve) override;

    // ---- set before the searches start; error 0 accepts again
    void RefuseBrowse(const std::string& strType, int nError);
    void RefuseResolve(int nError);

    // ---- steps run on the loop thread, in the order queued
    void Add(const std::string& strType, const std::string& strName);
    void Remove(const std::string& strType, const std::string& strName);
    void FailBrowse(const std::string& strType, int nError);
    // The oldest unreported resolution of that instance reports.
    void CompleteResolve(const std::string& strType, const std::string& strName,
                         std::vector<COrluneDnsSdAddress> addresses);
    void FailResolve(const std::string& strType, const std::string& strName, int nError);
    // Runs fn on the loop thread, like a callback.
    void Post(std::function<void()> fn);
    // True once every step queued before it has run.
    bool Drain(std::chrono::milliseconds watchdog = std::chrono::seconds(30));

    // ---- observations
    struct CCounts {
        std::size_t nActiveBrowses = 0;
        std::size_t nActiveResolutions = 0;
        std::size_t nResolutionsStarted = 0;
        std::size_t nResolutionsCancelled = 0;
        std::size_t nResolutionsTimedOut = 0;
    };
    CCounts Counts() const;
    std::vector<std::string> BrowsedTypes() const;
    std::vector<std::string> BrowsedDomains() const;
    bool WaitFor(const std::function<bool(const CCounts&)>& holds,
                 std::chrono::milliseconds watchdog = std::chrono::seconds(30));
    std::thread::id LoopThreadId() const { return m_loopThread.get_id(); }

    static COrluneDnsSdAddress IPv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    static COrluneDnsSdAddress IPv6Loopback();

private:
    struct CBrowse {
        std::string strType;
        std::string strDomain;
        BrowseCallback callback;
    };
    struct CResolve {
        COrluneDnsSdInstance instance;
        ResolveCallback callback;
        std::chrono::steady_clock::time_point deadline;
        bool bReported = false;
    };

    void Queue(std::function<void()> step);
    void Loop();
    void DeliverBrowse(const std::string& strType, BrowseEvent eEvent, const std::string& strName, int nError);
    void DeliverResolve(const std::string& strType, const std::string& strName, int nError,
                        const std::vector<COrluneDnsSdAddress>& addresses);
    // With m_mutex held: the timed-out resolution to report, if one is due.
    bool TakeExpired(Handle& hResolve);

    // Held by the loop thread around each step; taken by calls from other
    // threads. Taken before m_mutex.
    std::recursive_mutex m_loopLock;
    mutable std::mutex m_mutex;
    std::condition_variable m_cvChanged;
    std::deque<std::function<void()>> m_steps;
    std::map<Handle, CBrowse> m_mapBrowses;
    std::map<Handle, CResolve> m_mapResolves;
    std::map<std::string, int> m_mapRefusedTypes;
    int m_nRefuseResolve = 0;
    Handle m_nNextHandle = 1;
    CCounts m_counts;
    bool m_bStopping = false;
    std::thread m_loopThread;
};
