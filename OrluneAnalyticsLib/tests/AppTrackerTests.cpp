#include <gtest/gtest.h>

#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "AnalyticsTestProvider.h"
#include "AnalyticsTestServer.h"
#include "OrluneChildProcess.h"
#include "OrluneAppTracker.h"
#include "OrluneLogCapture.h"

namespace {

using namespace std::chrono_literals;

// Generous: the suites also run on a loaded two-core machine.
constexpr auto kWatchdog = 120s;

class AppTrackerTest : public ::testing::Test {
protected:
    CAppTrackerSettings Settings(const CAnalyticsTestServer& server) const {
        CAppTrackerSettings settings;
        settings.m_strServerUri = server.GetBaseUri();
        settings.m_shutdownWait = kWatchdog;
        return settings;
    }

    std::unique_ptr<CAppTracker> MakeTracker(const CAnalyticsTestServer& server) const {
        return std::make_unique<CAppTracker>(m_spProvider, Settings(server));
    }

    // A hit from a tracker known to work: when it arrives first, nothing
    // was sent before it.
    void SendMarker() {
        auto spProvider = std::make_shared<CAnalyticsTestProvider>();
        CAppTracker marker(spProvider, Settings(m_server));
        EXPECT_TRUE(marker.RecordHitEvent(u"marker", u"m", UNSPECIFIED_EVENT_LABEL, 0));
        ASSERT_TRUE(m_server.WaitForRequests(1));
    }

    std::string FirstBody() const {
        const auto requests = m_server.GetRequests();
        return requests.empty() ? std::string() : requests.front().m_strBody;
    }

    const std::string m_strMarkerBody = kDefaultCommonParams + "&t=event&ec=marker&ea=m";
    std::shared_ptr<CAnalyticsTestProvider> m_spProvider = std::make_shared<CAnalyticsTestProvider>();
    CAnalyticsTestServer m_server;
};

TEST_F(AppTrackerTest, EventIsPostedWithTheProvidersSettings) {
    auto tracker = MakeTracker(m_server);
    EXPECT_TRUE(tracker->RecordHitEvent(u"Classroom", u"Start", UNSPECIFIED_EVENT_LABEL, 0));
    EXPECT_TRUE(tracker->RecordHitScreenview(u"Main"));
    ASSERT_TRUE(m_server.WaitForRequests(2));
    tracker.reset();
    std::multiset<std::string> bodies;
    for (const auto& request : m_server.GetRequests()) {
        bodies.insert(request.m_strBody);
    }
    EXPECT_EQ(bodies, (std::multiset<std::string>{kDefaultCommonParams + "&t=event&ec=Classroom&ea=Start",
                                                  kDefaultCommonParams + "&t=screenview&cd=Main"}));
}

TEST_F(AppTrackerTest, NamesStayUtf8AndTheScreenResolutionIsCut) {
    m_spProvider->m_strOSName = u"D\u00e9bian \u03a9";
    m_spProvider->m_strDeviceModel = "Caf\xc3\xa9";
    m_spProvider->m_strScreenResolution = "1234567890123456789012345";
    m_spProvider->m_strClientId.clear();
    auto tracker = MakeTracker(m_server);
    EXPECT_TRUE(tracker->RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
    ASSERT_TRUE(m_server.WaitForRequests(1));
    tracker.reset();
    EXPECT_EQ(FirstBody(),
              "v=1&tid=UA-1234-5&cid=13131313-1313-1313-1313-131313131313&an=Orlune&av=1.0.7&ul=en&"
              "cd1=D%C3%A9bian%20%CE%A9&cd2=12&cd3=Caf%C3%A9&sr=1234567890123456789&t=event&ec=c&ea=a");
}

TEST_F(AppTrackerTest, ScreenResolutionIsNeverCutInsideACharacter) {
    m_spProvider->m_strScreenResolution = std::string(18, 'x') + "\xc3\xa9" + "yy";
    auto tracker = MakeTracker(m_server);
    EXPECT_TRUE(tracker->RecordHitScreenview(u"s"));
    ASSERT_TRUE(m_server.WaitForRequests(1));
    tracker.reset();
    EXPECT_NE(FirstBody().find("&sr=" + std::string(18, 'x') + "&t=screenview"), std::string::npos) << FirstBody();
}

TEST_F(AppTrackerTest, StatusLineFor200And400) {
    struct CStatusCase {
        unsigned nStatus;
        const char* szReason;
        std::size_t nErrorLines;
    };
    for (const auto& answer : {CStatusCase{200, "OK", 0}, CStatusCase{400, "Bad Request", 1}}) {
        SCOPED_TRACE(answer.nStatus);
        CAnalyticsTestServer server;
        server.SetAnswer(answer.nStatus, answer.szReason);
        COrluneLogCapture capture;
        testing::internal::CaptureStdout();
        {
            CAppTracker tracker(m_spProvider, Settings(server));
            EXPECT_TRUE(tracker.RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
            ASSERT_TRUE(server.WaitForRequests(1));
        }  // waits until the request has ended
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Server returned status code " + std::to_string(answer.nStatus) + ".\n");
        EXPECT_EQ(capture.CountContaining("ERROR", ""), answer.nErrorLines);
        EXPECT_EQ(capture.Count(
                      "ERROR", std::string("AppTrackerImpl::SendHttpRequest failed with exception ") + answer.szReason),
                  answer.nErrorLines);
    }
}

TEST_F(AppTrackerTest, RefusedConnectionLogsTheHttpException) {
    std::string strClosedUri;
    {
        CAnalyticsTestServer closed;
        strClosedUri = closed.GetBaseUri();
    }
    COrluneLogCapture capture;
    testing::internal::CaptureStdout();
    {
        CAppTrackerSettings settings = Settings(m_server);
        settings.m_strServerUri = strClosedUri;
        CAppTracker tracker(m_spProvider, settings);
        EXPECT_TRUE(tracker.RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(capture.CountContaining("ERROR", "AppTrackerImpl::SendHttpRequest failed with HTTP exception "), 1u);
}

TEST_F(AppTrackerTest, SlowServerHitsTheTimeOut) {
    m_server.SetHolding(true);
    COrluneLogCapture capture;
    {
        CAppTrackerSettings settings = Settings(m_server);
        settings.m_requestTimeout = 200ms;
        CAppTracker tracker(m_spProvider, settings);
        EXPECT_TRUE(tracker.RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
        ASSERT_TRUE(m_server.WaitForRequests(1));
    }  // the request ends by its time-out; the answer is still held
    EXPECT_EQ(m_server.GetAnswerCount(), 0u);
    EXPECT_EQ(capture.CountContaining("ERROR", "AppTrackerImpl::SendHttpRequest failed with HTTP exception "), 1u);
    EXPECT_EQ(capture.CountContaining("WARNING", "still in flight"), 0u);
}

TEST_F(AppTrackerTest, HttpsWithATrustedTestCertificate) {
    const CAnalyticsTestCertificate certificate = MakeLoopbackCertificate();
    ASSERT_FALSE(certificate.m_strCertificatePem.empty());
    CAnalyticsTestServer server(certificate);
    CAppTrackerSettings settings = Settings(server);
    settings.m_fnTlsContextHook = [pem = certificate.m_strCertificatePem](boost::asio::ssl::context& context) {
        context.add_certificate_authority(boost::asio::buffer(pem));
    };
    {
        CAppTracker tracker(m_spProvider, settings);
        EXPECT_TRUE(tracker.RecordHitEvent(u"Secure", u"a", UNSPECIFIED_EVENT_LABEL, 0));
        ASSERT_TRUE(server.WaitForRequests(1));
    }
    EXPECT_EQ(server.GetAnswerCount(), 1u);
    EXPECT_EQ(server.GetRequests()[0].m_strBody, kDefaultCommonParams + "&t=event&ec=Secure&ea=a");
}

TEST_F(AppTrackerTest, HttpsCertificateChecksStayOnWithoutTheHook) {
    CAnalyticsTestServer server(MakeLoopbackCertificate());
    COrluneLogCapture capture;
    {
        CAppTracker tracker(m_spProvider, Settings(server));
        EXPECT_TRUE(tracker.RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
    }
    EXPECT_TRUE(server.GetRequests().empty());
    EXPECT_EQ(capture.CountContaining("ERROR", "AppTrackerImpl::SendHttpRequest failed with HTTP exception "), 1u);
}

TEST_F(AppTrackerTest, DisabledAtConstructionSendsNothing) {
    m_spProvider->m_bEnabled = false;
    COrluneLogCapture capture;
    {
        auto tracker = MakeTracker(m_server);
        // Only AreAnalyticsEnabled was asked.
        EXPECT_EQ(m_spProvider->m_nConfigReads.load(), 0);
        EXPECT_TRUE(tracker->RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
        EXPECT_TRUE(tracker->RecordHitScreenview(u"s"));
        // Enabled later: there is no sender to hand the hit to.
        m_spProvider->m_bEnabled = true;
        EXPECT_FALSE(tracker->RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
        EXPECT_FALSE(tracker->RecordHitScreenview(u"s"));
    }
    SendMarker();
    EXPECT_EQ(FirstBody(), m_strMarkerBody);
    EXPECT_EQ(capture.Count("ERROR", "CAppTracker::RecordHitEvent - null tracker impl"), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CAppTracker::RecordHitScreenview - null tracker impl"), 1u);
}

TEST_F(AppTrackerTest, DisabledLaterSkipsHitsUntilEnabledAgain) {
    auto tracker = MakeTracker(m_server);
    m_spProvider->m_bEnabled = false;
    EXPECT_TRUE(tracker->RecordHitEvent(u"skipped", u"a", UNSPECIFIED_EVENT_LABEL, 0));
    m_spProvider->m_bEnabled = true;
    EXPECT_TRUE(tracker->RecordHitEvent(u"marker", u"m", UNSPECIFIED_EVENT_LABEL, 0));
    ASSERT_TRUE(m_server.WaitForRequests(1));
    tracker.reset();
    EXPECT_EQ(m_server.GetRequests().size(), 1u);
    EXPECT_EQ(FirstBody(), m_strMarkerBody);
}

TEST_F(AppTrackerTest, EmptyTrackingIdIsLoggedOnceAndSendsNothing) {
    m_spProvider->m_strTrackingId.clear();
    COrluneLogCapture capture;
    {
        auto tracker = MakeTracker(m_server);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(tracker->RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
        }
    }
    SendMarker();
    EXPECT_EQ(FirstBody(), m_strMarkerBody);
    EXPECT_EQ(capture.Count("ERROR", "AppTrackerImpl::ValidateParams_Config failed for field trackingId"), 1u);
    EXPECT_EQ(capture.CountContaining("ERROR", ""), 1u);
}

TEST_F(AppTrackerTest, ProviderGoneBeforeAHit) {
    COrluneLogCapture capture;
    auto tracker = MakeTracker(m_server);
    m_spProvider.reset();
    EXPECT_TRUE(tracker->RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
    EXPECT_FALSE(tracker->AreAnalyticsEnabled());
    tracker.reset();
    EXPECT_TRUE(m_server.GetRequests().empty());
    EXPECT_EQ(capture.Count("ERROR", "CAppTracker::AreAnalyticsEnabled - invalid data request"), 2u);
}

TEST_F(AppTrackerTest, NoProviderAtAllBuildsNothing) {
    COrluneLogCapture capture;
    {
        CAppTracker tracker(nullptr, Settings(m_server));
        EXPECT_TRUE(tracker.RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
    }
    EXPECT_EQ(capture.Count("ERROR", "CAppTracker::AreAnalyticsEnabled - invalid data request"), 2u);
}

TEST_F(AppTrackerTest, DeletingDuringADelayedAnswerWaitsForIt) {
    m_server.SetHolding(true);
    auto tracker = MakeTracker(m_server);
    EXPECT_TRUE(tracker->RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
    ASSERT_TRUE(m_server.WaitForRequests(1));
    auto deleted = std::async(std::launch::async, [&] {
        tracker.reset();
        // What the server had answered by the time deletion returned.
        return m_server.GetAnswerCount();
    });
    // Still blocked while the answer is held.
    EXPECT_EQ(deleted.wait_for(300ms), std::future_status::timeout);
    m_server.ReleaseHeld();
    ASSERT_EQ(deleted.wait_for(kWatchdog), std::future_status::ready);
    EXPECT_EQ(deleted.get(), 1u);
}

// Deletion gives up at its bound while the server still holds the answer.
// The request it abandons is answered afterwards, and the test waits for that
// hit to end: a request still running when the test process ends would be
// reported as leaked.
TEST_F(AppTrackerTest, DeletingWaitsOnlyUpToTheBound) {
    m_server.SetHolding(true);
    COrluneLogCapture capture;
    auto spEnded = std::make_shared<std::promise<void>>();
    std::future<void> ended = spEnded->get_future();
    CAppTrackerSettings settings = Settings(m_server);
    settings.m_shutdownWait = 200ms;
    // Only the release may end the held request, never its own time-out.
    settings.m_requestTimeout = kWatchdog;
    settings.m_fnHitEndedHook = [spEnded] { spEnded->set_value(); };
    auto tracker = std::make_unique<CAppTracker>(m_spProvider, settings);
    EXPECT_TRUE(tracker->RecordHitEvent(u"c", u"a", UNSPECIFIED_EVENT_LABEL, 0));
    ASSERT_TRUE(m_server.WaitForRequests(1, kWatchdog));
    tracker.reset();
    // Returned while the answer is still held and the hit still runs.
    EXPECT_EQ(m_server.GetAnswerCount(), 0u);
    EXPECT_EQ(ended.wait_for(0s), std::future_status::timeout);
    EXPECT_EQ(capture.Count("WARNING",
                            "CAppTracker::~CAppTracker - analytics requests still in flight after 200 ms; not waiting "
                            "longer."),
              1u);
    m_server.ReleaseHeld();
    ASSERT_EQ(ended.wait_for(kWatchdog), std::future_status::ready);
    EXPECT_EQ(m_server.GetAnswerCount(), 1u);
}

TEST_F(AppTrackerTest, DeletingWithNothingInFlightDoesNotWait) {
    COrluneLogCapture capture;
    CAppTrackerSettings settings = Settings(m_server);
    settings.m_shutdownWait = kWatchdog;
    auto tracker = std::make_unique<CAppTracker>(m_spProvider, settings);
    tracker.reset();
    EXPECT_EQ(capture.CountContaining("WARNING", ""), 0u);
}

// A request may still run while the process ends: deletion stopped waiting
// for it, or the process ended without deleting the tracker. OpenSSL must
// not have been torn down under it by then.
TEST(AppTrackerExitTest, TlsStaysUsableWhileTheProcessEnds) {
    orlune::test::CChildProcess probe;
    ASSERT_TRUE(probe.Start({ORLUNE_ANALYTICS_EXIT_PROBE}));
    EXPECT_EQ(probe.ReadLine(kWatchdog), std::optional<std::string>("tls usable at exit"));
    EXPECT_EQ(probe.Wait(kWatchdog), std::optional<int>(0));
}

}  // namespace
