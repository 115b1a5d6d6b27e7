#pragma once

#include <string>

#include "OrluneApplicationType.h"
#include "OrluneTypes.h"

// Machine and application facts of the computer behind a student or behind
// an announced classroom. Reached from an entity by a cross-cast; a failed
// cast means the entity has no such side.
class IOrluneEntityInfo {
public:
    virtual ~IOrluneEntityInfo() = default;

    // MCS user id in the running classroom's domain; 0 means none.
    virtual orlune::q_uint16 GetMCSId() const = 0;
    virtual void SetMCSId(orlune::q_uint16 nMCSId) = 0;
    virtual orlune::q_string GetMachineName() const = 0;
    virtual void SetMachineName(const orlune::q_string& strValue) = 0;
    virtual std::string GetMachineId() const = 0;
    virtual void SetMachineId(const std::string& strValue) = 0;
    virtual orlune::q_string GetOSName() const = 0;
    virtual void SetOSName(const orlune::q_string& strValue) = 0;
    virtual std::string GetOSVersion() const = 0;
    virtual void SetOSVersion(const std::string& strValue) = 0;
    virtual std::string GetAppVersion() const = 0;
    virtual void SetAppVersion(const std::string& strValue) = 0;
    virtual orlune::q_uint32 GetAppBuild() const = 0;
    virtual void SetAppBuild(orlune::q_uint32 nValue) = 0;
    virtual orlune::ApplicationType GetAppType() const = 0;
    virtual void SetAppType(orlune::ApplicationType eValue) = 0;
    // IPv4 address, octets in network order.
    virtual orlune::q_uint32 GetIPAddress() const = 0;
    virtual void SetIPAddress(orlune::q_uint32 nValue) = 0;
    virtual orlune::q_uint64 GetMACAddress() const = 0;
    virtual void SetMACAddress(orlune::q_uint64 nValue) = 0;
};
