#pragma once

#include <memory>
#include <string>

#include "IStudentDataRequest.h"
#include "ITeacherDataRequest.h"
#include "LabOptions.h"
#include "OrluneStringHelpers.h"

// The data providers of the lab's cores: identity and ports from the command
// line, analytics off, every time-out the command line may shorten.
template <typename Interface>
class CLabDataProviderBase : public Interface {
public:
    explicit CLabDataProviderBase(const CLabOptions& options) : m_options(options) {}

    std::string GetMachineId() const override { return m_options.strMachineId; }
    orlune::q_string GetMachineName() const override { return orlune::utf8_To_q_string(m_options.strName); }
    std::string GetAppVersion() const override { return "1.0.0"; }
    std::uint32_t GetAppBuild() const override { return 1; }
    orlune::ApplicationType GetAppType() const override { return orlune::eApplicationOrlune; }
    std::string GetAppName() const override { return "Orlune"; }
    std::string GetUserLanguage() const override { return "en"; }
    orlune::q_string GetOSName() const override { return u"Debian"; }
    std::string GetOSVersion() const override { return "12"; }
    std::string GetDeviceModel() const override { return "lab"; }
    std::string GetScreenResolution() const override {
        return std::to_string(m_options.nScreenWidth) + "x" + std::to_string(m_options.nScreenHeight);
    }
    bool AreAnalyticsEnabled() const override { return false; }
    std::string GetAnalyticsClientId() const override { return {}; }
    std::string GetAnalyticsTrackingId() const override { return {}; }
    orlune::q_string GetProxyName() const override { return {}; }
    std::uint16_t GetConnectorPort() const override { return m_options.nConnectorPort; }
    std::uint16_t GetDiscoveryPort() const override { return m_options.nDiscoveryPort; }
    std::uint16_t GetThumbnailPort() const override { return m_options.nThumbnailPort; }

protected:
    const CLabOptions m_options;
};

class CLabTeacherData : public CLabDataProviderBase<ITeacherDataRequest> {
public:
    using CLabDataProviderBase::CLabDataProviderBase;
    std::uint16_t GetDemoPort() const override { return m_options.nDemoPort; }
    std::uint8_t GetThumbnailInterval() const override { return m_options.nThumbnailInterval; }
    std::uint16_t GetDismissTime() const override { return m_options.nDismissSeconds; }
};

class CLabStudentData : public CLabDataProviderBase<IStudentDataRequest> {
public:
    using CLabDataProviderBase::CLabDataProviderBase;
    orlune::q_string GetUsername() const override { return orlune::utf8_To_q_string(m_options.strUser); }
    orlune::q_string GetNickname() const override { return {}; }
    bool IsInternetAvailable() const override { return true; }
    std::uint16_t GetRejoinTimeout() const override { return m_options.nRejoinSeconds; }
    std::uint16_t GetRejoinNoInternetTimeout() const override { return m_options.nRejoinSeconds; }
};
