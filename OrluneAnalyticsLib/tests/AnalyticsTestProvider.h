#pragma once

// Test helper: an application data provider whose analytics answers a test
// sets, counting how often the tracker read its configuration getters.

#include <atomic>
#include <string>

#include "IBaseDataRequest.h"
#include "OrluneFakeDataRequest.h"

class CAnalyticsTestProvider : public COrluneFakeDataRequestBase<IBaseDataRequest> {
public:
    std::string GetAppVersion() const override { return Read(m_strAppVersion); }
    std::string GetAppName() const override { return Read(m_strAppName); }
    std::string GetUserLanguage() const override { return Read(m_strUserLanguage); }
    orlune::q_string GetOSName() const override { return Read(m_strOSName); }
    std::string GetOSVersion() const override { return Read(m_strOSVersion); }
    std::string GetDeviceModel() const override { return Read(m_strDeviceModel); }
    std::string GetScreenResolution() const override { return Read(m_strScreenResolution); }
    bool AreAnalyticsEnabled() const override { return m_bEnabled.load(); }
    std::string GetAnalyticsClientId() const override { return Read(m_strClientId); }
    std::string GetAnalyticsTrackingId() const override { return Read(m_strTrackingId); }
    orlune::q_string GetProxyName() const override { return Read(m_strProxy); }

    // Set these before the tracker is made; only m_bEnabled may change later.
    std::string m_strAppName = "Orlune";
    std::string m_strUserLanguage = "en";
    orlune::q_string m_strOSName = u"Debian";
    std::string m_strOSVersion = "12";
    std::string m_strDeviceModel = "test";
    std::string m_strScreenResolution = "1920x1080";
    std::string m_strClientId = "0A1B2C3D-0000-4000-8000-00000000CAFE";
    std::string m_strTrackingId = "UA-1234-5";
    orlune::q_string m_strProxy;
    std::atomic<bool> m_bEnabled{true};
    mutable std::atomic<int> m_nConfigReads{0};

private:
    template <class T>
    T Read(const T& value) const {
        ++m_nConfigReads;
        return value;
    }
};

// The common parameters the defaults above give.
inline const std::string kDefaultCommonParams =
    "v=1&tid=UA-1234-5&cid=0A1B2C3D-0000-4000-8000-00000000CAFE&an=Orlune&av=1.0.7&ul=en&cd1=Debian&cd2=12&cd3=test&"
    "sr=1920x1080";
