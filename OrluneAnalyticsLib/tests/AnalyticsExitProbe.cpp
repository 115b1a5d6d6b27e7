// Test program: records one hit, as the student application does when it
// starts, waits for it as deleting the tracker does, and lets the process
// end. An exit handler registered before anything else runs after every
// handler registered later, OpenSSL's own among them. It prints whether a TLS
// context can still be made at that point, as a request still running while
// the process ends would need, and ends the process there: what the library
// leaves behind after that is not under test.

#include <openssl/ssl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AnalyticsTestProvider.h"
#include "OrluneAppTracker.h"

namespace {

void ReportTlsAtExit() {
    SSL_CTX* pContext = SSL_CTX_new(TLS_client_method());
    std::puts(pContext != nullptr ? "tls usable at exit" : "tls torn down at exit");
    std::fflush(stdout);
    SSL_CTX_free(pContext);
    ::_exit(0);
}

}  // namespace

int main() {
    std::atexit(&ReportTlsAtExit);
    auto spProvider = std::make_shared<CAnalyticsTestProvider>();
    CAppTrackerSettings settings;
    // Nobody listens there: the hit is refused at once, after its request set up TLS.
    settings.m_strServerUri = "https://127.0.0.1:9";
    CAppTracker tracker(spProvider, settings);
    tracker.RecordHitEvent(u"probe", u"exit", UNSPECIFIED_EVENT_LABEL, 0);
    return 0;
}
