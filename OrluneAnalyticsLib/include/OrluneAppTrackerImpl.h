#pragma once

#include <cpprest/http_client.h>
#include <cpprest/json.h>
#include <pplx/pplxtasks.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "OrluneAppTrackerDoneSignal.h"
#include "OrluneAppTrackerSettings.h"
#include "OrluneTypes.h"

// Sends usage hits to the Measurement Protocol collection service.
//
// Contract:
// - Made once, as a shared object, from the analytics configuration (a JSON
//   object of string members). A configuration that fails validation leaves
//   the sender without HTTP client; it then refuses every hit. Never throws.
// - Each accepted hit becomes one POST of "text/plain; charset=utf-8" to
//   "serverUri" + "requestUri", started at once on the task library's
//   threads; nothing is queued, retried or limited. The answered task is true
//   for status 200, false for any logged failure, and holds a
//   response_exception when the hit was refused before sending (nothing is
//   logged for a refusal).
// - Every answer's status is written to standard output as
//   "Server returned status code <n>.".
// - Each request holds the sender alive; the sender's destructor signals the
//   shared done signal, on whichever thread drops the last reference.
// - Hits may be recorded from several threads at once: after construction
//   the sender's state never changes.
// - Making a sender sets OpenSSL up for the process, without its clean-up at
//   exit, so that a request still running while the process ends never
//   finds it torn down.
class CAppTrackerImpl : public std::enable_shared_from_this<CAppTrackerImpl> {
public:
    // configuration: the JSON text in UTF-16. spDone may be empty.
    CAppTrackerImpl(const orlune::q_string& configuration, std::shared_ptr<CAppTrackerDoneSignal> spDone,
                    const CAppTrackerSettings& settings);
    ~CAppTrackerImpl();

    CAppTrackerImpl(const CAppTrackerImpl&) = delete;
    CAppTrackerImpl& operator=(const CAppTrackerImpl&) = delete;

    pplx::task<bool> RecordHitEvent(const orlune::q_string& category, const orlune::q_string& action,
                                    const orlune::q_string& label, std::uint32_t value);
    pplx::task<bool> RecordHitScreenview(const orlune::q_string& screenName);

    // True when every member is present where required and within its limit;
    // one ERROR line per failing member.
    static bool ValidateParams_Config(const web::json::value& config);
    // Texts in UTF-8; the value is not tested.
    static bool ValidateParams_RecordHitEvent(const std::string& category, const std::string& action,
                                              const std::string& label, std::uint32_t value);
    static bool ValidateParams_RecordHitScreenview(const std::string& screenName);
    // Bytes of the percent-encoded text plus one; 0 when it cannot be computed.
    static std::size_t CalculateParamLength(const std::string& text);

private:
    bool DoConfig(const std::string& configuration);
    pplx::task<bool> SendHttpRequest(const std::string& body);

    std::unique_ptr<web::http::client::http_client> m_pHttpClient;
    std::string m_strServerUri;
    std::string m_strRequestUri;
    std::string m_strCommonParams;
    std::shared_ptr<CAppTrackerDoneSignal> m_spDone;
    web::web_proxy m_proxy;
    CAppTrackerSettings m_settings;
};
