#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "OrluneAnalyticsLimits.h"

namespace boost::asio::ssl {
class context;
}

// Where and how the analytics tracker sends its hits. Production uses the
// defaults; tests point the endpoint at a server of their own on loopback.
struct CAppTrackerSettings {
    // Scheme and host of the Measurement Protocol collection service, no path.
    static constexpr const char* kDefaultServerUri = "https://www.google-analytics.com";

    std::string m_strServerUri = kDefaultServerUri;
    // Time-out of one request, from its start to the end of the answer.
    std::chrono::milliseconds m_requestTimeout = orlune::limits::kAnalyticsRequestTimeout;
    // How long deleting the tracker waits for requests still in flight; a
    // request that outlives it ends on its own later.
    std::chrono::milliseconds m_shutdownWait = orlune::limits::kAnalyticsShutdownWait;
    // Test hook only: called with every TLS context before it is used, so a
    // test can trust a certificate it made. Certificate and host-name checks
    // stay on whatever the hook does to the trust store.
    std::function<void(boost::asio::ssl::context&)> m_fnTlsContextHook;
    // Test hook only: called on the task library's thread once a hit handed
    // to the sender has ended and its outcome was read, the last step of
    // the hit. A test that let deletion stop waiting uses it to wait for the
    // request it abandoned before the test ends.
    std::function<void()> m_fnHitEndedHook;
};
