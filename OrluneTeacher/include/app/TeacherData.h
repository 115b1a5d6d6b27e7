#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ITeacherDataRequest.h"
#include "OrluneTeacherLimits.h"
#include "app/TeacherPreferences.h"

namespace orlune {

// What the program knows about itself when it is built.
struct CTeacherBuildInfo {
    std::string strShortVersion;
    std::string strBundleVersion;
    std::string strAppName;
    // The analytics property the hits go to (a build setting; empty: none,
    // and analytics stay off whatever the user's switch says).
    std::string strTrackingId;

    static CTeacherBuildInfo FromBuild();
};

// The teacher application's data provider: who and where the core runs.
//
// Identity, versions, screen, language and the analytics settings are
// captured once, at construction, on the main thread. The ports and the
// dismiss time are read from the preferences on every call; a value outside
// its valid range gives the key's default and a WARNING line. Every getter
// may be called from any thread.
class CTeacherData : public ITeacherDataRequest {
public:
    CTeacherData(std::shared_ptr<CTeacherPreferences> spPreferences, CTeacherBuildInfo buildInfo);

    // The integer part of a bundle version: "345" and "345.2" give 345; text
    // that does not start with a number gives 0.
    static std::uint32_t ParseBuild(const std::string& strVersion);

    orlune::q_string GetUsername() const { return m_strUserName; }
    std::string GetMachineId() const override { return m_strMachineId; }
    orlune::q_string GetMachineName() const override { return m_strMachineName; }
    std::string GetAppVersion() const override { return m_strAppVersion; }
    std::uint32_t GetAppBuild() const override { return m_nAppBuild; }
    orlune::ApplicationType GetAppType() const override { return orlune::eApplicationOrlune; }
    std::string GetAppName() const override { return m_strAppName; }
    std::string GetUserLanguage() const override { return m_strUserLanguage; }
    orlune::q_string GetOSName() const override { return m_strOSName; }
    std::string GetOSVersion() const override { return m_strOSVersion; }
    std::string GetDeviceModel() const override { return m_strDeviceModel; }
    std::string GetScreenResolution() const override { return m_strScreenResolution; }
    bool AreAnalyticsEnabled() const override { return m_bAnalyticsEnabled; }
    std::string GetAnalyticsClientId() const override { return m_strAnalyticsClientId; }
    std::string GetAnalyticsTrackingId() const override { return m_strTrackingId; }
    orlune::q_string GetProxyName() const override { return {}; }
    orlune::q_string GetStoragePath() const { return {}; }
    std::uint16_t GetConnectorPort() const override;
    std::uint16_t GetDiscoveryPort() const override;
    std::uint16_t GetThumbnailPort() const override;
    std::uint16_t GetFileTransferPort() const;
    std::uint16_t GetDemoPort() const override;
    std::uint8_t GetThumbnailInterval() const override {
        return static_cast<std::uint8_t>(limits::kThumbnailInterval.count());
    }
    std::uint16_t GetDismissTime() const override;

private:
    void Init(const CTeacherBuildInfo& buildInfo);
    void InitMachineId();
    std::uint16_t ReadChecked(const char* pKey) const;

    std::shared_ptr<CTeacherPreferences> m_spPreferences;
    orlune::q_string m_strUserName;
    std::string m_strMachineId;
    orlune::q_string m_strMachineName;
    orlune::q_string m_strOSName;
    std::string m_strOSVersion;
    std::string m_strAppVersion;
    std::uint32_t m_nAppBuild = 0;
    std::string m_strAppName;
    std::string m_strUserLanguage;
    std::string m_strScreenResolution;
    std::string m_strDeviceModel;
    bool m_bAnalyticsEnabled = true;
    std::string m_strAnalyticsClientId;
    std::string m_strTrackingId;
};

}  // namespace orlune
