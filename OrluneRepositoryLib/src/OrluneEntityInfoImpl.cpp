#include "OrluneEntityInfoImpl.h"

using Lock = std::lock_guard<std::mutex>;

orlune::q_uint16 COrluneEntityInfoImpl::GetMCSId() const {
    Lock lock(m_mutex);
    return m_nMCSId;
}
void COrluneEntityInfoImpl::SetMCSId(orlune::q_uint16 nMCSId) {
    Lock lock(m_mutex);
    m_nMCSId = nMCSId;
}
orlune::q_string COrluneEntityInfoImpl::GetMachineName() const {
    Lock lock(m_mutex);
    return m_strMachineName;
}
void COrluneEntityInfoImpl::SetMachineName(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strMachineName = strValue;
}
std::string COrluneEntityInfoImpl::GetMachineId() const {
    Lock lock(m_mutex);
    return m_strMachineId;
}
void COrluneEntityInfoImpl::SetMachineId(const std::string& strValue) {
    Lock lock(m_mutex);
    m_strMachineId = strValue;
}
orlune::q_string COrluneEntityInfoImpl::GetOSName() const {
    Lock lock(m_mutex);
    return m_strOSName;
}
void COrluneEntityInfoImpl::SetOSName(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strOSName = strValue;
}
std::string COrluneEntityInfoImpl::GetOSVersion() const {
    Lock lock(m_mutex);
    return m_strOSVersion;
}
void COrluneEntityInfoImpl::SetOSVersion(const std::string& strValue) {
    Lock lock(m_mutex);
    m_strOSVersion = strValue;
}
std::string COrluneEntityInfoImpl::GetAppVersion() const {
    Lock lock(m_mutex);
    return m_strAppVersion;
}
void COrluneEntityInfoImpl::SetAppVersion(const std::string& strValue) {
    Lock lock(m_mutex);
    m_strAppVersion = strValue;
}
orlune::q_uint32 COrluneEntityInfoImpl::GetAppBuild() const {
    Lock lock(m_mutex);
    return m_nAppBuild;
}
void COrluneEntityInfoImpl::SetAppBuild(orlune::q_uint32 nValue) {
    Lock lock(m_mutex);
    m_nAppBuild = nValue;
}
orlune::ApplicationType COrluneEntityInfoImpl::GetAppType() const {
    Lock lock(m_mutex);
    return m_eAppType;
}
void COrluneEntityInfoImpl::SetAppType(orlune::ApplicationType eValue) {
    Lock lock(m_mutex);
    m_eAppType = eValue;
}
orlune::q_uint32 COrluneEntityInfoImpl::GetIPAddress() const {
    Lock lock(m_mutex);
    return m_nIPAddress;
}
void COrluneEntityInfoImpl::SetIPAddress(orlune::q_uint32 nValue) {
    Lock lock(m_mutex);
    m_nIPAddress = nValue;
}
orlune::q_uint64 COrluneEntityInfoImpl::GetMACAddress() const {
    Lock lock(m_mutex);
    return m_nMACAddress;
}
void COrluneEntityInfoImpl::SetMACAddress(orlune::q_uint64 nValue) {
    Lock lock(m_mutex);
    m_nMACAddress = nValue;
}
