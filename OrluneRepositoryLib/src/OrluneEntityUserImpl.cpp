#include "OrluneEntityUserImpl.h"

#include "OrluneEntityId.h"

using Lock = std::lock_guard<std::mutex>;

COrluneEntityUserImpl::COrluneEntityUserImpl() : m_strId(orlune::CreateEntityId()) {}

std::string COrluneEntityUserImpl::GetId() const {
    Lock lock(m_mutex);
    return m_strId;
}
void COrluneEntityUserImpl::SetId(const std::string& strId) {
    Lock lock(m_mutex);
    m_strId = strId;
}
bool COrluneEntityUserImpl::GetSelected() const {
    Lock lock(m_mutex);
    return m_bSelected;
}
void COrluneEntityUserImpl::SetSelected(bool bSelected) {
    Lock lock(m_mutex);
    m_bSelected = bSelected;
}

bool COrluneEntityUserImpl::GetPersistent() const {
    Lock lock(m_mutex);
    return m_bPersistent;
}
void COrluneEntityUserImpl::SetPersistent(bool bPersistent) {
    Lock lock(m_mutex);
    m_bPersistent = bPersistent;
}
bool COrluneEntityUserImpl::GetConnected() const {
    Lock lock(m_mutex);
    return m_bConnected;
}
void COrluneEntityUserImpl::SetConnected(bool bConnected) {
    Lock lock(m_mutex);
    m_bConnected = bConnected;
}
bool COrluneEntityUserImpl::GetDismissed() const {
    Lock lock(m_mutex);
    return m_bDismissed;
}
void COrluneEntityUserImpl::SetDismissed(bool bDismissed) {
    Lock lock(m_mutex);
    m_bDismissed = bDismissed;
}

orlune::q_string COrluneEntityUserImpl::GetUsername() const {
    Lock lock(m_mutex);
    return m_strUsername;
}
void COrluneEntityUserImpl::SetUsername(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strUsername = strValue;
}
orlune::q_string COrluneEntityUserImpl::GetFirstname() const {
    Lock lock(m_mutex);
    return m_strFirstname;
}
void COrluneEntityUserImpl::SetFirstname(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strFirstname = strValue;
}
orlune::q_string COrluneEntityUserImpl::GetLastname() const {
    Lock lock(m_mutex);
    return m_strLastname;
}
void COrluneEntityUserImpl::SetLastname(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strLastname = strValue;
}
orlune::q_string COrluneEntityUserImpl::GetNickname() const {
    Lock lock(m_mutex);
    return m_strNickname;
}
void COrluneEntityUserImpl::SetNickname(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strNickname = strValue;
}
orlune::q_string COrluneEntityUserImpl::GetEmail() const {
    Lock lock(m_mutex);
    return m_strEmail;
}
void COrluneEntityUserImpl::SetEmail(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strEmail = strValue;
}
orlune::q_string COrluneEntityUserImpl::GetPassword() const {
    Lock lock(m_mutex);
    return m_strPassword;
}
void COrluneEntityUserImpl::SetPassword(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strPassword = strValue;
}
