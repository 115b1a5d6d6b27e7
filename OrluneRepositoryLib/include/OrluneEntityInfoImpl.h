#pragma once

#include <mutex>
#include <string>

#include "IOrluneEntityInfo.h"

// Thread-safe machine facts; a building block of student and announced
// classroom records. Values are stored exactly as given.
class COrluneEntityInfoImpl : public IOrluneEntityInfo {
public:
    COrluneEntityInfoImpl() = default;
    ~COrluneEntityInfoImpl() override = default;

    orlune::q_uint16 GetMCSId() const override;
    void SetMCSId(orlune::q_uint16 nMCSId) override;
    orlune::q_string GetMachineName() const override;
    void SetMachineName(const orlune::q_string& strValue) override;
    std::string GetMachineId() const override;
    void SetMachineId(const std::string& strValue) override;
    orlune::q_string GetOSName() const override;
    void SetOSName(const orlune::q_string& strValue) override;
    std::string GetOSVersion() const override;
    void SetOSVersion(const std::string& strValue) override;
    std::string GetAppVersion() const override;
    void SetAppVersion(const std::string& strValue) override;
    orlune::q_uint32 GetAppBuild() const override;
    void SetAppBuild(orlune::q_uint32 nValue) override;
    orlune::ApplicationType GetAppType() const override;
    void SetAppType(orlune::ApplicationType eValue) override;
    orlune::q_uint32 GetIPAddress() const override;
    void SetIPAddress(orlune::q_uint32 nValue) override;
    orlune::q_uint64 GetMACAddress() const override;
    void SetMACAddress(orlune::q_uint64 nValue) override;

private:
    mutable std::mutex m_mutex;
    orlune::q_uint16 m_nMCSId = 0;
    orlune::q_string m_strMachineName;
    std::string m_strMachineId;
    orlune::q_string m_strOSName;
    std::string m_strOSVersion;
    std::string m_strAppVersion;
    orlune::q_uint32 m_nAppBuild = 0;
    orlune::ApplicationType m_eAppType = orlune::eApplicationUnknown;
    orlune::q_uint32 m_nIPAddress = 0;
    orlune::q_uint64 m_nMACAddress = 0;
};
