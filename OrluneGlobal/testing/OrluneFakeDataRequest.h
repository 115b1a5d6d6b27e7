#pragma once

// Test helper: data providers of the two applications whose answers are
// plain members a test sets before use (they are read from other threads
// afterwards, so set them first).

#include <cstdint>
#include <string>

#include "IStudentDataRequest.h"
#include "ITeacherDataRequest.h"

template <typename Interface>
class COrluneFakeDataRequestBase : public Interface {
public:
    std::string GetMachineId() const override { return m_strMachineId; }
    orlune::q_string GetMachineName() const override { return m_strMachineName; }
    std::string GetAppVersion() const override { return m_strAppVersion; }
    std::uint32_t GetAppBuild() const override { return m_nAppBuild; }
    orlune::ApplicationType GetAppType() const override { return orlune::eApplicationOrlune; }
    std::string GetAppName() const override { return "Orlune"; }
    std::string GetUserLanguage() const override { return "en"; }
    orlune::q_string GetOSName() const override { return u"Debian"; }
    std::string GetOSVersion() const override { return "12"; }
    std::string GetDeviceModel() const override { return "test"; }
    std::string GetScreenResolution() const override { return "-"; }
    bool AreAnalyticsEnabled() const override { return false; }
    std::string GetAnalyticsClientId() const override { return {}; }
    std::string GetAnalyticsTrackingId() const override { return {}; }
    orlune::q_string GetProxyName() const override { return {}; }
    std::uint16_t GetConnectorPort() const override { return m_nConnectorPort; }
    std::uint16_t GetDiscoveryPort() const override { return m_nDiscoveryPort; }
    std::uint16_t GetThumbnailPort() const override { return m_nThumbnailPort; }

    std::string m_strMachineId = "MACHINE-ID";
    orlune::q_string m_strMachineName = u"machine";
    std::string m_strAppVersion = "1.0.7";
    std::uint32_t m_nAppBuild = 7;
    std::uint16_t m_nConnectorPort = 0;
    std::uint16_t m_nDiscoveryPort = 0;
    std::uint16_t m_nThumbnailPort = 0;
};

class COrluneFakeTeacherData : public COrluneFakeDataRequestBase<ITeacherDataRequest> {
public:
    std::uint16_t GetDemoPort() const override { return 0; }
    std::uint8_t GetThumbnailInterval() const override { return 3; }
    std::uint16_t GetDismissTime() const override { return m_nDismissTime; }

    std::uint16_t m_nDismissTime = 180;
};

class COrluneFakeStudentData : public COrluneFakeDataRequestBase<IStudentDataRequest> {
public:
    orlune::q_string GetUsername() const override { return u"Student"; }
    orlune::q_string GetNickname() const override { return {}; }
    bool IsInternetAvailable() const override { return true; }
    std::uint16_t GetRejoinTimeout() const override { return 180; }
    std::uint16_t GetRejoinNoInternetTimeout() const override { return 600; }
};
