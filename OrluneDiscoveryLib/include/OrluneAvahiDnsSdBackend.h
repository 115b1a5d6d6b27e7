#pragma once

#include <map>
#include <memory>

#include "IOrluneDnsSdBackend.h"

struct AvahiThreadedPoll;
struct AvahiClient;

// DNS-SD through the Avahi daemon: one client on Avahi's threaded poll, whose
// thread is the loop thread of the contract. Browsing and resolving use IPv4
// multicast DNS only, so a computer is not reported once per IP version.
//
// The browser and resolver maps are guarded by the poll's own lock: callbacks
// run with it held, and calls from other threads take it (a call from inside
// a callback does not, as the loop thread holds it already).
class COrluneAvahiDnsSdBackend : public IOrluneDnsSdBackend {
public:
    // Connects to the daemon and starts the loop thread; null (error logged,
    // nError set to Avahi's error number) when no daemon answers.
    static std::shared_ptr<COrluneAvahiDnsSdBackend> Create(int& nError);
    ~COrluneAvahiDnsSdBackend() override;

    COrluneAvahiDnsSdBackend(const COrluneAvahiDnsSdBackend&) = delete;
    COrluneAvahiDnsSdBackend& operator=(const COrluneAvahiDnsSdBackend&) = delete;

    bool Browse(const std::string& strType, const std::string& strDomain, BrowseCallback callback, Handle& hBrowse,
                int& nError) override;
    void StopBrowse(Handle hBrowse) override;
    bool Resolve(const COrluneDnsSdInstance& instance, std::chrono::milliseconds timeout, ResolveCallback callback,
                 Handle& hResolve, int& nError) override;
    void CancelResolve(Handle hResolve) override;
    std::string GetHostName() override;

    struct CBrowse;
    struct CResolve;
    // Trampolines of the C callbacks (public for the source's free functions).
    void OnBrowse(CBrowse& browse, int nEvent, const COrluneDnsSdInstance& instance);
    void OnResolved(CResolve& resolve, int nError, const std::vector<COrluneDnsSdAddress>& addresses);
    bool IsLoopThread() const;

private:
    COrluneAvahiDnsSdBackend() = default;
    // Runs body with the poll's lock held (taken unless on the loop thread).
    template <class Body>
    void Locked(Body&& body);

    AvahiThreadedPoll* m_pPoll = nullptr;
    AvahiClient* m_pClient = nullptr;
    bool m_bRunning = false;
    Handle m_nNextHandle = 1;
    std::map<Handle, std::unique_ptr<CBrowse>> m_mapBrowses;
    std::map<Handle, std::unique_ptr<CResolve>> m_mapResolves;
};
