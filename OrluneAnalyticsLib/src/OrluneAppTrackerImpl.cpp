#include "OrluneAppTrackerImpl.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <boost/locale/encoding_utf.hpp>
#include <cpprest/uri.h>

#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "OrluneAnalyticsLimits.h"
#include "OrluneAppTracker.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneResponseException.h"

namespace {

constexpr const char* kDefaultClientId = "13131313-1313-1313-1313-131313131313";
constexpr const char* kContentType = "text/plain; charset=utf-8";

// Upper limits of the parameter length (encoded bytes plus one).
constexpr std::size_t kMaxAppName = 100;
constexpr std::size_t kMaxAppVersion = 100;
constexpr std::size_t kMaxUserLanguage = 20;
constexpr std::size_t kMaxSystemText = 150;
constexpr std::size_t kMaxScreenResolution = 20;
constexpr std::size_t kMaxCategory = 150;
constexpr std::size_t kMaxAction = 500;
constexpr std::size_t kMaxLabel = 500;
constexpr std::size_t kMaxScreenName = 2048;

// Invalid sequences are skipped so that one bad unit does not empty a name.
std::string ToUtf8(const orlune::q_string& text) {
    return boost::locale::conv::utf_to_utf<char>(text, boost::locale::conv::skip);
}

std::string Encode(const std::string& text) {
    return web::uri::encode_data_string(text);
}

bool LengthWithin(const std::string& text, std::size_t minimum, std::size_t maximum) {
    const std::size_t length = CAppTrackerImpl::CalculateParamLength(text);
    return length >= minimum && length <= maximum;
}

pplx::task<bool> Refused(const std::string& reason) {
    return pplx::task_from_exception<bool>(response_exception(reason));
}

// The server's reason phrase as it may stand in one log line.
std::string PrintableReason(const std::string& reason) {
    std::string strResult = reason.substr(0, orlune::limits::kAnalyticsLoggedReasonBytes);
    for (char& c : strResult) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return strResult;
}

// Appends "&name=value" (or "name=value" to an empty text).
void AppendParam(std::string& params, const char* name, const std::string& value) {
    if (!params.empty()) {
        params += '&';
    }
    params += name;
    params += value;
}

// The member's text when the configuration has it.
std::optional<std::string> Member(const web::json::value& config, const char* key) {
    if (!config.has_field(key)) {
        return std::nullopt;
    }
    return config.at(key).as_string();
}

// "http://" and the proxy text. A proxy text may carry credentials, so a
// refusal does not repeat it (the address parser's message would).
web::uri ProxyAddress(const std::string& proxy) {
    const std::string strAddress = "http://" + proxy;
    if (!web::uri::validate(strAddress)) {
        throw std::invalid_argument("the proxy setting is not a valid address");
    }
    return web::uri(strAddress);
}

// Reads the answer of one request: true, or false with the failure logged.
bool ReadOutcome(const pplx::task<bool>& outcome) {
    bool bResult = false;
    ORLUNE_GUARDED_VOID([&] {
        try {
            bResult = outcome.get();
        } catch (const web::http::http_exception& error) {
            orlune::LogError(std::string("AppTrackerImpl::SendHttpRequest failed with HTTP exception ") + error.what());
        } catch (const std::exception& error) {
            orlune::LogError(std::string("AppTrackerImpl::SendHttpRequest failed with exception ") + error.what());
        }
    });
    return bResult;
}

}  // namespace

CAppTrackerImpl::CAppTrackerImpl(const orlune::q_string& configuration, std::shared_ptr<CAppTrackerDoneSignal> spDone,
                                 const CAppTrackerSettings& settings)
    : m_spDone(std::move(spDone)), m_proxy(web::web_proxy::disabled), m_settings(settings) {
    ORLUNE_GUARDED_VOID([&] {
        if (!DoConfig(ToUtf8(configuration))) {
            return;
        }
        // OpenSSL is set up here, on the thread that makes the sender,
        // rather than inside the first request on a task thread, and it keeps
        // its tables when the process exits. Its own exit handler would free
        // them while the task library's threads may still use them: in a
        // request that deletion stopped waiting for, in any request when the
        // process ends without deleting the tracker (a lost display ends it
        // from inside the X libraries), and even after a finished hit, whose
        // connection those threads tear down after the sender has gone. The
        // process's memory goes with it anyway.
        if (OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1) {
            orlune::LogWarning("CAppTrackerImpl - OpenSSL could not be set up before the first request.");
        }
        web::http::client::http_client_config config;
        config.set_proxy(m_proxy);
        config.set_timeout(m_settings.m_requestTimeout);
        if (m_settings.m_fnTlsContextHook) {
            config.set_ssl_context_callback(m_settings.m_fnTlsContextHook);
        }
        m_pHttpClient = std::make_unique<web::http::client::http_client>(
            web::uri(utility::conversions::to_string_t(m_strServerUri)), config);
    });
}

CAppTrackerImpl::~CAppTrackerImpl() {
    ORLUNE_GUARDED_VOID([&] { m_pHttpClient.reset(); });
    if (m_spDone) {
        m_spDone->Signal();
    }
}

bool CAppTrackerImpl::DoConfig(const std::string& configuration) {
    return ORLUNE_GUARDED(false, [&] {
        const web::json::value config = web::json::value::parse(configuration);
        if (!ValidateParams_Config(config)) {
            return false;
        }
        std::string strServerUri = config.at("serverUri").as_string();
        std::string strRequestUri = config.at("requestUri").as_string();

        std::string strParams;
        AppendParam(strParams, "v=", Encode(config.at("protocolVersion").as_string()));
        AppendParam(strParams, "tid=", Encode(config.at("trackingId").as_string()));
        if (auto clientId = Member(config, "clientId")) {
            AppendParam(strParams, "cid=", Encode(*clientId));
        } else {
            AppendParam(strParams, "cid=", Encode(kDefaultClientId));
            // The student application stores no client id of its own, so
            // this is every student computer's normal start, not a fault.
            orlune::LogInfo("CAppTrackerImpl::DoConfig - There is not client ID key");
        }
        AppendParam(strParams, "an=", Encode(config.at("appName").as_string()));
        static constexpr std::pair<const char*, const char*> kOptional[] = {
            {"av=", "appVer"},     {"ul=", "userLanguage"}, {"cd1=", "osName"},
            {"cd2=", "osVersion"}, {"cd3=", "deviceName"},  {"sr=", "screenResolution"},
        };
        for (const auto& [name, key] : kOptional) {
            if (auto value = Member(config, key)) {
                AppendParam(strParams, name, Encode(*value));
            }
        }

        web::web_proxy proxy(web::web_proxy::disabled);
        if (auto strProxy = Member(config, "proxy")) {
            proxy = *strProxy == "auto" ? web::web_proxy(web::web_proxy::use_auto_discovery)
                                        : web::web_proxy(ProxyAddress(*strProxy));
        }

        m_strServerUri = std::move(strServerUri);
        m_strRequestUri = std::move(strRequestUri);
        m_strCommonParams = std::move(strParams);
        m_proxy = std::move(proxy);
        return true;
    });
}

bool CAppTrackerImpl::ValidateParams_Config(const web::json::value& config) {
    return ORLUNE_GUARDED(false, [&] {
        bool bValid = true;
        auto fail = [&](const char* key) {
            orlune::LogError(std::string("AppTrackerImpl::ValidateParams_Config failed for field ") + key);
            bValid = false;
        };
        for (const char* key : {"serverUri", "requestUri", "trackingId"}) {
            auto value = Member(config, key);
            if (!value || value->empty()) {
                fail(key);
            }
        }
        if (auto appName = Member(config, "appName"); !appName || !LengthWithin(*appName, 1, kMaxAppName)) {
            fail("appName");
        }
        static constexpr std::pair<const char*, std::size_t> kLimited[] = {
            {"appVer", kMaxAppVersion},     {"userLanguage", kMaxUserLanguage},
            {"osName", kMaxSystemText},     {"osVersion", kMaxSystemText},
            {"deviceName", kMaxSystemText}, {"screenResolution", kMaxScreenResolution},
        };
        for (const auto& [key, maximum] : kLimited) {
            if (auto value = Member(config, key); value && !LengthWithin(*value, 1, maximum)) {
                fail(key);
            }
        }
        return bValid;
    });
}

bool CAppTrackerImpl::ValidateParams_RecordHitEvent(const std::string& category, const std::string& action,
                                                    const std::string& label, std::uint32_t /*value*/) {
    return LengthWithin(category, 1, kMaxCategory) && LengthWithin(action, 1, kMaxAction) &&
           CalculateParamLength(label) <= kMaxLabel;
}

bool CAppTrackerImpl::ValidateParams_RecordHitScreenview(const std::string& screenName) {
    return LengthWithin(screenName, 1, kMaxScreenName);
}

std::size_t CAppTrackerImpl::CalculateParamLength(const std::string& text) {
    return ORLUNE_GUARDED(std::size_t{0}, [&] { return Encode(text).size() + 1; });
}

pplx::task<bool> CAppTrackerImpl::RecordHitEvent(const orlune::q_string& category, const orlune::q_string& action,
                                                 const orlune::q_string& label, std::uint32_t value) {
    if (!m_pHttpClient) {
        return Refused("AppTrackerImpl::RecordHitEvent invalid http client");
    }
    std::optional<pplx::task<bool>> task;
    ORLUNE_GUARDED_VOID([&] {
        const std::string strCategory = ToUtf8(category);
        const std::string strAction = ToUtf8(action);
        const std::string strLabel = ToUtf8(label);
        if (!ValidateParams_RecordHitEvent(strCategory, strAction, strLabel, value)) {
            task = Refused("AppTrackerImpl::RecordHitEvent invalid params");
            return;
        }
        std::string strBody = m_strCommonParams;
        AppendParam(strBody, "t=", "event");
        AppendParam(strBody, "ec=", Encode(strCategory));
        AppendParam(strBody, "ea=", Encode(strAction));
        if (label != UNSPECIFIED_EVENT_LABEL) {
            AppendParam(strBody, "el=", Encode(strLabel));
        }
        if (value != 0) {
            AppendParam(strBody, "ev=", std::to_string(value));
        }
        task = SendHttpRequest(strBody);
    });
    return task ? std::move(*task) : Refused("AppTrackerImpl::RecordHitEvent exception thrown");
}

pplx::task<bool> CAppTrackerImpl::RecordHitScreenview(const orlune::q_string& screenName) {
    if (!m_pHttpClient) {
        return Refused("AppTrackerImpl::RecordHitScreenview invalid http client");
    }
    std::optional<pplx::task<bool>> task;
    ORLUNE_GUARDED_VOID([&] {
        const std::string strScreenName = ToUtf8(screenName);
        if (!ValidateParams_RecordHitScreenview(strScreenName)) {
            task = Refused("AppTrackerImpl::RecordHitScreenview invalid params");
            return;
        }
        std::string strBody = m_strCommonParams;
        AppendParam(strBody, "t=", "screenview");
        AppendParam(strBody, "cd=", Encode(strScreenName));
        task = SendHttpRequest(strBody);
    });
    return task ? std::move(*task) : Refused("AppTrackerImpl::RecordHitScreenview exception thrown");
}

pplx::task<bool> CAppTrackerImpl::SendHttpRequest(const std::string& body) {
    std::optional<pplx::task<bool>> task;
    ORLUNE_GUARDED_VOID([&] {
        // Every step keeps the sender alive until the step itself is gone,
        // so the sender outlives the tracker's reference while a request runs.
        auto spSelf = shared_from_this();
        auto answer = pplx::create_task([spSelf, body] {
            web::http::http_request request(web::http::methods::POST);
            request.set_request_uri(utility::conversions::to_string_t(spSelf->m_strRequestUri));
            request.set_body(body, kContentType);
            // The client hands out the response at its headers and goes on
            // reading the body; the hit ends only once the whole answer is in,
            // so nothing of the request outlives the sender.
            return spSelf->m_pHttpClient->request(request).then(
                [](const web::http::http_response& response) { return response.content_ready(); });
        });
        auto accepted = answer.then([spSelf](const pplx::task<web::http::http_response>& pending) {
            const web::http::http_response response = pending.get();
            // One write per line, so lines of concurrent answers never mix.
            std::cout << ("Server returned status code " + std::to_string(response.status_code()) + ".\n")
                      << std::flush;
            if (response.status_code() != web::http::status_codes::OK) {
                throw response_exception(
                    PrintableReason(utility::conversions::to_utf8string(response.reason_phrase())));
            }
            return true;
        });
        task = accepted.then([spSelf](const pplx::task<bool>& outcome) { return ReadOutcome(outcome); });
    });
    return task ? std::move(*task) : Refused("AppTrackerImpl::SendHttpRequest exception thrown");
}
