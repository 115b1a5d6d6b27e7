#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "AnalyticsTestServer.h"
#include "OrluneAppTrackerImpl.h"
#include "OrluneLogCapture.h"
#include "OrluneResponseException.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kImplWatchdog = 20s;
const std::string kCommon =
    "v=1&tid=UA-9&cid=C1D2&an=Orlune&av=2.1&ul=de&cd1=Debian%20GNU%2FLinux&cd2=12&cd3=PC%20one&sr=800x600";

// How a hit's task ended: its value, or the text of the exception it held.
struct COutcome {
    bool bResult = false;
    std::string strRefusal;
};

std::future<COutcome> Watch(const pplx::task<bool>& task) {
    auto spPromise = std::make_shared<std::promise<COutcome>>();
    task.then([spPromise](const pplx::task<bool>& done) {
        try {
            spPromise->set_value({done.get(), {}});
        } catch (const std::exception& error) {
            spPromise->set_value({false, error.what()});
        }
    });
    return spPromise->get_future();
}

COutcome Await(const pplx::task<bool>& task) {
    auto future = Watch(task);
    if (future.wait_for(kImplWatchdog) != std::future_status::ready) {
        ADD_FAILURE() << "hit did not end";
        return {false, "watchdog"};
    }
    return future.get();
}

std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The configuration the tracker writes, as UTF-16 JSON; extra members are
// appended verbatim (each with a leading comma).
std::u16string Config(const std::string& serverUri, const std::string& extra = ",\"clientId\": \"C1D2\"") {
    return Utf16("{\"serverUri\": \"" + serverUri +
                 "\", \"requestUri\": \"/collect\", \"protocolVersion\": \"1\", \"trackingId\": \"UA-9\"" + extra +
                 ", \"appName\": \"Orlune\", \"appVer\": \"2.1\", \"userLanguage\": \"de\", \"osName\": \"Debian "
                 "GNU/Linux\", \"osVersion\": \"12\", \"deviceName\": \"PC one\", \"screenResolution\": \"800x600\"}");
}

class AppTrackerImplTest : public ::testing::Test {
protected:
    std::shared_ptr<CAppTrackerImpl> MakeSender(const std::u16string& config) {
        CAppTrackerSettings settings;
        settings.m_strServerUri = m_server.GetBaseUri();
        return std::make_shared<CAppTrackerImpl>(config, m_spDone, settings);
    }

    // The sender is gone (its last request ended) before the server goes.
    void Release(std::shared_ptr<CAppTrackerImpl>& spSender) {
        spSender.reset();
        EXPECT_TRUE(m_spDone->WaitFor(kImplWatchdog));
        m_spDone = std::make_shared<CAppTrackerDoneSignal>();
    }

    CAnalyticsTestServer m_server;
    std::shared_ptr<CAppTrackerDoneSignal> m_spDone = std::make_shared<CAppTrackerDoneSignal>();
};

enum class Kind { eEvent, eScreen };

struct CHitCase {
    const char* szName;
    Kind eKind;
    std::u16string strCategory;  // the screen name for screen views
    std::u16string strAction;
    std::u16string strLabel;
    std::uint32_t nValue;
    // Empty: refused with "invalid params" and nothing sent.
    std::string strTail;
};

std::u16string Repeat(char16_t c, std::size_t n) {
    return std::u16string(n, c);
}

const std::vector<CHitCase>& HitCases() {
    static const std::vector<CHitCase> cases = {
        {"plain letters", Kind::eEvent, u"Lesson", u"Start", u"", 0, "&t=event&ec=Lesson&ea=Start"},
        {"label and value", Kind::eEvent, u"Lesson", u"Start", u"Room 1", 42,
         "&t=event&ec=Lesson&ea=Start&el=Room%201&ev=42"},
        {"empty category and action", Kind::eEvent, u"", u"", u"", 0, "&t=event&ec=&ea="},
        {"reserved characters", Kind::eEvent, u"a&b=c+d/e?", u"-._~*'()", u"%", 4294967295u,
         "&t=event&ec=a%26b%3Dc%2Bd%2Fe%3F&ea=-._~%2A%27%28%29&el=%25&ev=4294967295"},
        {"non-ASCII names", Kind::eEvent, u"\u00dcbung", u"\u65e5\u672c", u"\u00e9\U0001F600", 0,
         "&t=event&ec=%C3%9Cbung&ea=%E6%97%A5%E6%9C%AC&el=%C3%A9%F0%9F%98%80"},
        {"unpaired surrogates skipped", Kind::eEvent,
         u"A\xDC00"
         u"B",
         u"x\xD800", u"", 0, "&t=event&ec=AB&ea=x"},
        {"category of 149 encoded bytes", Kind::eEvent, Repeat(u'c', 149), u"a", u"", 0,
         "&t=event&ec=" + std::string(149, 'c') + "&ea=a"},
        {"category of 150 encoded bytes", Kind::eEvent, Repeat(u'c', 150), u"a", u"", 0, ""},
        {"category of 50 spaces", Kind::eEvent, Repeat(u' ', 50), u"a", u"", 0, ""},
        {"category of 49 spaces and two letters", Kind::eEvent, Repeat(u' ', 49) + u"ab", u"a", u"", 0,
         "&t=event&ec=" +
             [] {
                 std::string s;
                 for (int i = 0; i < 49; ++i)
                     s += "%20";
                 return s;
             }() +
             "ab&ea=a"},
        {"category of 24 e-acutes and 5 letters (149)", Kind::eEvent, Repeat(u'\u00e9', 24) + u"abcde", u"a", u"", 0,
         "&t=event&ec=" +
             [] {
                 std::string s;
                 for (int i = 0; i < 24; ++i)
                     s += "%C3%A9";
                 return s;
             }() +
             "abcde&ea=a"},
        {"category of 25 e-acutes (150)", Kind::eEvent, Repeat(u'\u00e9', 25), u"a", u"", 0, ""},
        {"action of 499 encoded bytes", Kind::eEvent, u"c", Repeat(u'a', 499), u"", 0,
         "&t=event&ec=c&ea=" + std::string(499, 'a')},
        {"action of 500 encoded bytes", Kind::eEvent, u"c", Repeat(u'a', 500), u"", 0, ""},
        {"label of 499 encoded bytes", Kind::eEvent, u"c", u"a", Repeat(u'l', 499), 0,
         "&t=event&ec=c&ea=a&el=" + std::string(499, 'l')},
        {"label of 500 encoded bytes", Kind::eEvent, u"c", u"a", Repeat(u'l', 500), 0, ""},
        {"screen name", Kind::eScreen, u"Main window", u"", u"", 0, "&t=screenview&cd=Main%20window"},
        {"screen name of 2047 encoded bytes", Kind::eScreen, Repeat(u's', 2047), u"", u"", 0,
         "&t=screenview&cd=" + std::string(2047, 's')},
        {"screen name of 2048 encoded bytes", Kind::eScreen, Repeat(u's', 2048), u"", u"", 0, ""},
    };
    return cases;
}

TEST_F(AppTrackerImplTest, BodiesMatchByteForByteAndLimitsHold) {
    auto spSender = MakeSender(Config(m_server.GetBaseUri()));
    std::size_t nSent = 0;
    for (const auto& hit : HitCases()) {
        SCOPED_TRACE(hit.szName);
        const COutcome outcome =
            Await(hit.eKind == Kind::eEvent
                      ? spSender->RecordHitEvent(hit.strCategory, hit.strAction, hit.strLabel, hit.nValue)
                      : spSender->RecordHitScreenview(hit.strCategory));
        if (hit.strTail.empty()) {
            EXPECT_FALSE(outcome.bResult);
            EXPECT_EQ(outcome.strRefusal, hit.eKind == Kind::eEvent
                                              ? "AppTrackerImpl::RecordHitEvent invalid params"
                                              : "AppTrackerImpl::RecordHitScreenview invalid params");
            continue;
        }
        EXPECT_TRUE(outcome.bResult) << outcome.strRefusal;
        ASSERT_TRUE(m_server.WaitForRequests(++nSent));
        const CRecordedRequest request = m_server.GetRequests().back();
        EXPECT_EQ(request.m_strMethod, "POST");
        EXPECT_EQ(request.m_strTarget, "/collect");
        EXPECT_EQ(request.m_strContentType, "text/plain; charset=utf-8");
        EXPECT_EQ(request.m_strBody, kCommon + hit.strTail);
    }
    // Refused hits never reached the server.
    EXPECT_EQ(m_server.GetRequests().size(), nSent);
    Release(spSender);
}

TEST_F(AppTrackerImplTest, ParamLengthIsEncodedBytesPlusOne) {
    EXPECT_EQ(CAppTrackerImpl::CalculateParamLength(""), 1u);
    EXPECT_EQ(CAppTrackerImpl::CalculateParamLength("aZ0-._~"), 8u);
    EXPECT_EQ(CAppTrackerImpl::CalculateParamLength(std::string(50, ' ')), 151u);
    EXPECT_EQ(CAppTrackerImpl::CalculateParamLength("\xc3\xa9"), 7u);
}

TEST_F(AppTrackerImplTest, MissingClientIdUsesTheConstantAndSaysSoWithoutAnError) {
    COrluneLogCapture capture;
    auto spSender = MakeSender(Config(m_server.GetBaseUri(), ""));
    EXPECT_TRUE(Await(spSender->RecordHitEvent(u"c", u"a", u"", 0)).bResult);
    ASSERT_TRUE(m_server.WaitForRequests(1));
    EXPECT_EQ(m_server.GetRequests()[0].m_strBody,
              "v=1&tid=UA-9&cid=13131313-1313-1313-1313-131313131313&an=Orlune&av=2.1&ul=de&cd1=Debian%20GNU%2FLinux&"
              "cd2=12&cd3=PC%20one&sr=800x600&t=event&ec=c&ea=a");
    Release(spSender);
    // A program that stores no client id is the normal case, not a fault.
    EXPECT_EQ(capture.Count("INFO", "CAppTrackerImpl::DoConfig - There is not client ID key"), 1u);
    EXPECT_EQ(capture.Count("ERROR", "CAppTrackerImpl::DoConfig - There is not client ID key"), 0u);
}

TEST_F(AppTrackerImplTest, OptionalMembersMayBeAbsentAndAnEmptyAppNamePasses) {
    auto spSender = MakeSender(Utf16("{\"serverUri\": \"" + m_server.GetBaseUri() +
                                     "\", \"requestUri\": \"/collect\", \"protocolVersion\": \"1\", "
                                     "\"trackingId\": \"UA-9\", \"clientId\": \"C\", \"appName\": \"\"}"));
    EXPECT_TRUE(Await(spSender->RecordHitScreenview(u"s")).bResult);
    ASSERT_TRUE(m_server.WaitForRequests(1));
    EXPECT_EQ(m_server.GetRequests()[0].m_strBody, "v=1&tid=UA-9&cid=C&an=&t=screenview&cd=s");
    Release(spSender);
}

struct CConfigCase {
    const char* szName;
    std::string strConfig;  // "@" stands for the server's base address
    std::vector<std::string> vecFailedFields;
    bool bExceptionLine;
};

TEST_F(AppTrackerImplTest, RefusedConfigurationsLeaveNoClient) {
    const std::string base =
        "\"requestUri\": \"/collect\", \"protocolVersion\": \"1\", \"trackingId\": \"UA-9\", "
        "\"appName\": \"Orlune\"";
    const std::vector<CConfigCase> cases = {
        {"required members missing",
         "{\"protocolVersion\": \"1\"}",
         {"serverUri", "requestUri", "trackingId", "appName"},
         false},
        {"empty tracking id",
         "{\"serverUri\": \"@\", \"requestUri\": \"/collect\", \"protocolVersion\": \"1\", "
         "\"trackingId\": \"\", \"appName\": \"Orlune\"}",
         {"trackingId"},
         false},
        {"user language of 20 encoded bytes",
         "{\"serverUri\": \"@\", " + base + ", \"userLanguage\": \"" + std::string(20, 'x') + "\"}",
         {"userLanguage"},
         false},
        {"app name of 100 encoded bytes",
         "{\"serverUri\": \"@\", \"requestUri\": \"/collect\", \"protocolVersion\": "
         "\"1\", \"trackingId\": \"UA-9\", \"appName\": \"" +
             std::string(100, 'n') + "\"}",
         {"appName"},
         false},
        {"OS name of 150 encoded bytes",
         "{\"serverUri\": \"@\", " + base + ", \"osName\": \"" + std::string(50, ' ') + "\"}",
         {"osName"},
         false},
        {"not JSON", "{\"serverUri\": ", {}, true},
        {"member not a string", "{\"serverUri\": 5, " + base + "}", {}, true},
        {"protocol version missing",
         "{\"serverUri\": \"@\", \"requestUri\": \"/collect\", \"trackingId\": \"UA-9\", "
         "\"appName\": \"Orlune\"}",
         {},
         true},
        {"server address not an address", "{\"serverUri\": \"http://a b\", " + base + "}", {}, true},
        {"proxy not an address", "{\"serverUri\": \"@\", " + base + ", \"proxy\": \"a b\"}", {}, true},
    };
    for (const auto& config : cases) {
        SCOPED_TRACE(config.szName);
        COrluneLogCapture capture;
        std::string strConfig = config.strConfig;
        if (auto at = strConfig.find('@'); at != std::string::npos) {
            strConfig.replace(at, 1, m_server.GetBaseUri());
        }
        auto spSender = MakeSender(Utf16(strConfig));
        EXPECT_EQ(Await(spSender->RecordHitEvent(u"c", u"a", u"", 0)).strRefusal,
                  "AppTrackerImpl::RecordHitEvent invalid http client");
        EXPECT_EQ(Await(spSender->RecordHitScreenview(u"s")).strRefusal,
                  "AppTrackerImpl::RecordHitScreenview invalid http client");
        Release(spSender);
        EXPECT_EQ(capture.CountContaining("ERROR", "AppTrackerImpl::ValidateParams_Config failed for field "),
                  config.vecFailedFields.size());
        for (const auto& field : config.vecFailedFields) {
            EXPECT_EQ(capture.Count("ERROR", "AppTrackerImpl::ValidateParams_Config failed for field " + field), 1u);
        }
        EXPECT_EQ(capture.CountContaining("ERROR", "Exception caught: {") > 0, config.bExceptionLine);
    }
    EXPECT_TRUE(m_server.GetRequests().empty());
}

TEST_F(AppTrackerImplTest, ProxyMemberSendsThroughThatProxy) {
    // The server stands in for the proxy: a plain-HTTP request through a
    // proxy names the whole address of the collection service.
    auto spSender =
        MakeSender(Utf16("{\"serverUri\": \"http://collector.invalid\", \"requestUri\": \"/collect\", "
                         "\"protocolVersion\": \"1\", \"trackingId\": \"UA-9\", \"clientId\": \"C\", "
                         "\"appName\": \"A\", \"proxy\": \"" +
                         m_server.GetBaseUri().substr(7) + "\"}"));
    EXPECT_TRUE(Await(spSender->RecordHitEvent(u"c", u"a", u"", 0)).bResult);
    ASSERT_TRUE(m_server.WaitForRequests(1));
    EXPECT_EQ(m_server.GetRequests()[0].m_strTarget, "http://collector.invalid/collect");
    Release(spSender);
}

TEST_F(AppTrackerImplTest, TwoHitsInQuickSuccessionAreTwoRequestsInFlight) {
    m_server.SetHolding(true);
    auto spSender = MakeSender(Config(m_server.GetBaseUri()));
    auto first = Watch(spSender->RecordHitEvent(u"one", u"a", u"", 0));
    auto second = Watch(spSender->RecordHitEvent(u"two", u"a", u"", 0));
    // Both arrive while neither is answered.
    ASSERT_TRUE(m_server.WaitForRequests(2));
    EXPECT_EQ(m_server.GetAnswerCount(), 0u);
    // The sender outlives the caller's reference while they are in flight.
    spSender.reset();
    EXPECT_FALSE(m_spDone->IsDone());
    m_server.ReleaseHeld();
    ASSERT_EQ(first.wait_for(kImplWatchdog), std::future_status::ready);
    ASSERT_EQ(second.wait_for(kImplWatchdog), std::future_status::ready);
    EXPECT_TRUE(first.get().bResult);
    EXPECT_TRUE(second.get().bResult);
    EXPECT_TRUE(m_spDone->WaitFor(kImplWatchdog));
}

}  // namespace
