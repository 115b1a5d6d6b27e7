#pragma once

#include <cstdint>
#include <string>

#include "OrluneApplicationType.h"
#include "OrluneTypes.h"

// What both cores read from their application's data provider. Every
// operation is const, takes nothing and never fails; the ports are read
// anew on every call, the identity is fixed when the provider was made.
// 8-bit strings hold UTF-8.
class IBaseDataRequest {
public:
    virtual ~IBaseDataRequest() = default;

    virtual std::string GetMachineId() const = 0;
    virtual orlune::q_string GetMachineName() const = 0;
    virtual std::string GetAppVersion() const = 0;
    virtual std::uint32_t GetAppBuild() const = 0;
    virtual orlune::ApplicationType GetAppType() const = 0;
    virtual std::string GetAppName() const = 0;
    virtual std::string GetUserLanguage() const = 0;
    virtual orlune::q_string GetOSName() const = 0;
    virtual std::string GetOSVersion() const = 0;
    virtual std::string GetDeviceModel() const = 0;
    // Width "x" height of the main screen, or "-" without one.
    virtual std::string GetScreenResolution() const = 0;
    virtual bool AreAnalyticsEnabled() const = 0;
    virtual std::string GetAnalyticsClientId() const = 0;
    virtual std::string GetAnalyticsTrackingId() const = 0;
    virtual orlune::q_string GetProxyName() const = 0;
    virtual std::uint16_t GetConnectorPort() const = 0;
    virtual std::uint16_t GetDiscoveryPort() const = 0;
    virtual std::uint16_t GetThumbnailPort() const = 0;
};
