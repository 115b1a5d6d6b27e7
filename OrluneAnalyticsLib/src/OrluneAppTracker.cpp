#include "OrluneAppTracker.h"

#include <functional>
#include <string>
#include <utility>

#include "OrluneAppTrackerDoneSignal.h"
#include "OrluneAppTrackerImpl.h"
#include "OrluneGuard.h"
#include "OrluneJsonStorage.h"
#include "OrluneLogger.h"
#include "OrluneResponseException.h"
#include "OrluneStringHelpers.h"

namespace {

constexpr std::size_t kMaxScreenResolutionBytes = 19;

// The first bytes of a UTF-8 text, never ending inside a character.
std::string CutUtf8(const std::string& text, std::size_t maximum) {
    if (text.size() <= maximum) {
        return text;
    }
    std::size_t nEnd = maximum;
    while (nEnd > 0 && (static_cast<unsigned char>(text[nEnd]) & 0xC0) == 0x80) {
        --nEnd;
    }
    return text.substr(0, nEnd);
}

// The caller never hears how a hit ended. The task library ends the process
// when a task's exception is never read, so a refusal is read here and
// dropped; a failed request has been logged by the sender already.
// The step holds the sender, so the sender (and with it the done signal the
// tracker's deletion waits for) ends only after this last step of the hit.
// fnEnded (a test hook, usually empty) hears that the hit has ended.
void DropOutcome(const pplx::task<bool>& task, const std::shared_ptr<CAppTrackerImpl>& spSender,
                 const std::function<void()>& fnEnded) {
    task.then([spSender, fnEnded](const pplx::task<bool>& outcome) {
        ORLUNE_GUARDED_VOID([&] {
            try {
                outcome.get();
            } catch (const response_exception&) {
                // Refused before sending: not counted, not logged.
            }
        });
        if (fnEnded) {
            ORLUNE_GUARDED_VOID([&] { fnEnded(); });
        }
    });
}

}  // namespace

CAppTracker::CAppTracker(const std::shared_ptr<IBaseDataRequest>& spDataRequest, CAppTrackerSettings settings)
    : m_spDone(std::make_shared<CAppTrackerDoneSignal>()),
      m_wpDataRequest(spDataRequest),
      m_settings(std::move(settings)) {
    ORLUNE_GUARDED_VOID([&] { InitAnalytics(); });
}

CAppTracker::~CAppTracker() {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_spTrackerImpl) {
            return;
        }
        // The sender goes now unless requests still hold it; the last one
        // to end then destroys it and signals.
        m_spTrackerImpl.reset();
        if (!m_spDone->WaitFor(m_settings.m_shutdownWait)) {
            orlune::LogWarning("CAppTracker::~CAppTracker - analytics requests still in flight after " +
                               std::to_string(m_settings.m_shutdownWait.count()) + " ms; not waiting longer.");
        }
    });
}

void CAppTracker::InitAnalytics() {
    if (!AreAnalyticsEnabled()) {
        return;
    }
    const std::shared_ptr<IBaseDataRequest> spDataRequest = m_wpDataRequest.lock();
    if (!spDataRequest) {
        orlune::LogError("AppTracker::InitAnalytics - invalid data request");
        return;
    }
    const std::string strAppVersion = spDataRequest->GetAppVersion();
    const std::string strAppName = spDataRequest->GetAppName();
    const std::string strUserLanguage = spDataRequest->GetUserLanguage();
    const std::string strClientId = spDataRequest->GetAnalyticsClientId();
    // UTF-8, not one byte per unit: a name outside ASCII must arrive intact.
    const std::string strOSName = orlune::q_string_To_utf8(spDataRequest->GetOSName());
    const std::string strOSVersion = spDataRequest->GetOSVersion();
    const std::string strDeviceModel = spDataRequest->GetDeviceModel();
    const std::string strScreenResolution = CutUtf8(spDataRequest->GetScreenResolution(), kMaxScreenResolutionBytes);
    const std::string strTrackingId = spDataRequest->GetAnalyticsTrackingId();
    const orlune::q_string strProxy = spDataRequest->GetProxyName();

    COrluneJsonStorage storage;
    bool bWritten = storage.WritePair("serverUri", m_settings.m_strServerUri);
    bWritten = storage.WritePair("requestUri", std::string("/collect")) && bWritten;
    bWritten = storage.WritePair("protocolVersion", std::string("1")) && bWritten;
    bWritten = storage.WritePair("trackingId", strTrackingId) && bWritten;
    if (!strClientId.empty()) {
        bWritten = storage.WritePair("clientId", strClientId) && bWritten;
    }
    bWritten = storage.WritePair("appName", strAppName) && bWritten;
    bWritten = storage.WritePair("appVer", strAppVersion) && bWritten;
    bWritten = storage.WritePair("userLanguage", strUserLanguage) && bWritten;
    bWritten = storage.WritePair("osName", strOSName) && bWritten;
    bWritten = storage.WritePair("osVersion", strOSVersion) && bWritten;
    bWritten = storage.WritePair("deviceName", strDeviceModel) && bWritten;
    bWritten = storage.WritePair("screenResolution", strScreenResolution) && bWritten;
    if (!strProxy.empty()) {
        bWritten = storage.WritePair("proxy", strProxy) && bWritten;
    }

    std::string strConfiguration;
    if (!bWritten || !storage.SerializeToString(strConfiguration)) {
        orlune::LogError("CTeacherManager::InitGoogleAnalytics - failed to create JSON");
        return;
    }
    // Widened as UTF-8 so the sender reads back exactly the bytes written.
    m_spTrackerImpl =
        std::make_shared<CAppTrackerImpl>(orlune::utf8_To_q_string(strConfiguration), m_spDone, m_settings);
}

bool CAppTracker::AreAnalyticsEnabled() const {
    return ORLUNE_GUARDED(false, [&] {
        const std::shared_ptr<IBaseDataRequest> spDataRequest = m_wpDataRequest.lock();
        if (!spDataRequest) {
            orlune::LogError("CAppTracker::AreAnalyticsEnabled - invalid data request");
            return false;
        }
        return spDataRequest->AreAnalyticsEnabled();
    });
}

bool CAppTracker::RecordHitEvent(const orlune::q_string& category, const orlune::q_string& action,
                                 const orlune::q_string& label, std::uint32_t value) {
    return ORLUNE_GUARDED(false, [&] {
        if (!AreAnalyticsEnabled()) {
            return true;
        }
        if (!m_spTrackerImpl) {
            orlune::LogError("CAppTracker::RecordHitEvent - null tracker impl");
            return false;
        }
        DropOutcome(m_spTrackerImpl->RecordHitEvent(category, action, label, value), m_spTrackerImpl,
                    m_settings.m_fnHitEndedHook);
        return true;
    });
}

bool CAppTracker::RecordHitScreenview(const orlune::q_string& screenName) {
    return ORLUNE_GUARDED(false, [&] {
        if (!AreAnalyticsEnabled()) {
            return true;
        }
        if (!m_spTrackerImpl) {
            orlune::LogError("CAppTracker::RecordHitScreenview - null tracker impl");
            return false;
        }
        DropOutcome(m_spTrackerImpl->RecordHitScreenview(screenName), m_spTrackerImpl, m_settings.m_fnHitEndedHook);
        return true;
    });
}
