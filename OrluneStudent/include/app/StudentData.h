#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "IStudentDataRequest.h"
#include "OrluneStudentLimits.h"
#include "app/StudentPreferences.h"

namespace orlune {

// What the program knows about itself when it is built.
struct CStudentBuildInfo {
    std::string strShortVersion;
    std::string strBundleVersion;
    std::string strAppName;
    // The analytics property the hits go to (a build setting; empty: none,
    // and analytics stay off whatever the user's switch says).
    std::string strTrackingId;

    static CStudentBuildInfo FromBuild();
};

// The student application's data provider: who and where the student core
// runs. The hub makes one and holds the only strong reference.
//
// Identity, versions, screen, language and the analytics settings are
// captured once, at construction, on the main thread; a later change is seen
// after the next start. The ports are read from the preferences on every
// call (a value that is not a port gives the port's default), the startup
// type from the machine preference file on every call. Every getter may be
// called from any thread; the nickname is guarded by a lock of its own.
class CStudentData : public IStudentDataRequest {
public:
    static constexpr std::uint16_t kFileTransferPort = 60005;

    CStudentData(std::shared_ptr<const CStudentPreferences> spPreferences, CStudentBuildInfo buildInfo);

    // PRETTY_HOSTNAME of a machine-info text, else the host name.
    static std::string MachineNameFrom(const std::string& strMachineInfo, const std::string& strHostName);
    // The number a version text starts with, truncated toward zero: "345.2"
    // gives 345; text that is not a number, or a negative one, gives 0.
    static std::uint32_t ParseBuild(const std::string& strVersion);

    orlune::q_string GetUsername() const override { return m_strUserName; }
    std::string GetMachineId() const override { return m_strMachineId; }
    orlune::q_string GetMachineName() const override { return m_strMachineName; }
    orlune::q_string GetOSName() const override { return m_strOSName; }
    std::string GetOSVersion() const override { return m_strOSVersion; }
    std::string GetAppVersion() const override { return m_strAppVersion; }
    std::uint32_t GetAppBuild() const override { return m_nAppBuild; }
    orlune::ApplicationType GetAppType() const override { return orlune::eApplicationOrlune; }
    std::string GetAppName() const override { return m_strAppName; }
    std::string GetUserLanguage() const override { return m_strUserLanguage; }
    std::string GetScreenResolution() const override { return m_strScreenResolution; }
    std::string GetDeviceModel() const override { return m_strDeviceModel; }
    bool AreAnalyticsEnabled() const override { return m_bAnalyticsEnabled; }
    std::string GetAnalyticsClientId() const override { return m_strAnalyticsClientId; }
    std::string GetAnalyticsTrackingId() const override { return m_strTrackingId; }
    orlune::q_string GetProxyName() const override { return {}; }
    orlune::q_string GetStoragePath() const { return {}; }
    std::uint16_t GetConnectorPort() const override;
    std::uint16_t GetDiscoveryPort() const override;
    std::uint16_t GetThumbnailPort() const override;
    std::uint16_t GetFileTransferPort() const { return kFileTransferPort; }
    orlune::q_string GetNickname() const override;
    void SetNickname(const orlune::q_string& strNickname);
    // "StartupType" of the machine preference file now; 0 without one.
    std::int32_t GetStartupMode() const;
    bool IsInternetAvailable() const override { return true; }
    std::uint16_t GetRejoinTimeout() const override {
        return static_cast<std::uint16_t>(limits::kRejoinTimeout.count());
    }
    std::uint16_t GetRejoinNoInternetTimeout() const override {
        return static_cast<std::uint16_t>(limits::kRejoinNoInternetTimeout.count());
    }

private:
    void Init(const CStudentBuildInfo& buildInfo);
    void InitMachineId();
    void InitMachineName();
    void InitUsername();
    void InitAppVersion(const CStudentBuildInfo& buildInfo);
    void InitAppBuild(const CStudentBuildInfo& buildInfo);

    std::shared_ptr<const CStudentPreferences> m_spPreferences;
    orlune::q_string m_strUserName;
    std::string m_strMachineId;
    orlune::q_string m_strMachineName;
    orlune::q_string m_strOSName;
    std::string m_strOSVersion;
    std::string m_strAppVersion;
    std::uint32_t m_nAppBuild = 0;
    std::string m_strAppName;
    std::string m_strUserLanguage;
    bool m_bAnalyticsEnabled = false;
    std::string m_strAnalyticsClientId;
    std::string m_strScreenResolution;
    std::string m_strDeviceModel;
    std::string m_strTrackingId;

    mutable std::mutex m_nicknameLock;
    orlune::q_string m_strNickname;
};

}  // namespace orlune
