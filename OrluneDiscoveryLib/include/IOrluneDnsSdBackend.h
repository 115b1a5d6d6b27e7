#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One service instance as a browser reported it; handed back unchanged to
// resolve it. Interface and protocol are the backend's own values.
struct COrluneDnsSdInstance {
    std::string strName;  // UTF-8, as announced
    std::string strType;
    std::string strDomain;
    int nInterface = -1;
    int nProtocol = -1;
};

// One resolved address: the family (AF_INET or AF_INET6) and the address in
// network byte order (4 or 16 bytes used).
struct COrluneDnsSdAddress {
    int nFamily = 0;
    std::array<std::uint8_t, 16> bytes{};
};

// DNS Service Discovery as the network browser uses it: browse a domain for
// one service type, resolve an instance to its addresses.
//
// Contract:
// - Every callback runs on the backend's one loop thread, one at a time.
// - After StopBrowse or CancelResolve has returned, the callback of that
//   handle does not start again; a callback already running on the loop
//   thread may still finish when the caller is another thread. Both accept
//   unknown or already stopped handles. Both may be called on the loop thread
//   from inside a callback.
// - A resolution reports once: addresses, or an error (kTimedOut when
//   nothing came within its time-out). It stays registered until cancelled.
// - Browse and Resolve may also be called from inside a callback. The caller
//   must not hold, while calling the backend from another thread, a lock
//   that a callback takes.
// - Never destroyed on its own loop thread.
class IOrluneDnsSdBackend {
public:
    using Handle = std::uint64_t;

    enum class BrowseEvent { eAdded, eRemoved, eFailure };
    // Error number of a resolution that found nothing in time.
    static constexpr int kTimedOut = -1000;

    using BrowseCallback = std::function<void(BrowseEvent eEvent, const COrluneDnsSdInstance& instance, int nError)>;
    using ResolveCallback = std::function<void(int nError, const std::vector<COrluneDnsSdAddress>& addresses)>;

    virtual ~IOrluneDnsSdBackend() = default;

    // False (with the backend's error number) when the search did not start.
    virtual bool Browse(const std::string& strType, const std::string& strDomain, BrowseCallback callback,
                        Handle& hBrowse, int& nError) = 0;
    virtual void StopBrowse(Handle hBrowse) = 0;

    // IPv4 addresses only are asked for; the family is reported all the same.
    virtual bool Resolve(const COrluneDnsSdInstance& instance, std::chrono::milliseconds timeout,
                         ResolveCallback callback, Handle& hResolve, int& nError) = 0;
    virtual void CancelResolve(Handle hResolve) = 0;

    // The host name the daemon announces this computer under; empty when it
    // does not say. Not from inside a callback's caller's lock, as above.
    virtual std::string GetHostName() { return {}; }
};
