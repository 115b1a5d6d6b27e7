#include "OrluneEntityClassroomImpl.h"

#include "IOrluneEntityInfo.h"
#include "OrluneEntityId.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneStringHelpers.h"
#include "RepositoryFilters.h"

using Lock = std::lock_guard<std::mutex>;

namespace {

// A student leaving the running classroom loses its selection, presence
// and MCS user id.
void ResetUser(IOrluneEntityUser& user) {
    user.SetSelected(false);
    user.SetConnected(false);
    if (auto* pInfo = dynamic_cast<IOrluneEntityInfo*>(&user)) {
        pInfo->SetMCSId(0);
    }
}

// One byte per UTF-16 unit, cut at the first zero byte.
std::string TraceText(const orlune::q_string& strValue) {
    std::string strNarrow = orlune::q_string_To_ansi(strValue);
    return strNarrow.substr(0, strNarrow.find('\0'));
}

void AppendTraceLine(std::string& strOut, const char* szLabel, const std::string& strValue) {
    strOut += "\n| \t";
    strOut += szLabel;
    strOut += ": ";
    strOut += strValue;
}

}  // namespace

COrluneEntityClassroomImpl::COrluneEntityClassroomImpl() : m_strId(orlune::CreateEntityId()) {}

std::string COrluneEntityClassroomImpl::GetId() const {
    Lock lock(m_mutex);
    return m_strId;
}
void COrluneEntityClassroomImpl::SetId(const std::string& strId) {
    Lock lock(m_mutex);
    m_strId = strId;
}

bool COrluneEntityClassroomImpl::GetSelected() const {
    return false;
}

void COrluneEntityClassroomImpl::SetSelected(bool /*bSelected*/) {
    orlune::LogWarning("COrluneEntityClassroomImpl::SetSelected - selection is not allowed.");
}

orlune::q_string COrluneEntityClassroomImpl::GetName() const {
    Lock lock(m_mutex);
    return m_strName;
}
void COrluneEntityClassroomImpl::SetName(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strName = strValue;
}
orlune::q_string COrluneEntityClassroomImpl::GetDomain() const {
    Lock lock(m_mutex);
    return m_strDomain;
}
void COrluneEntityClassroomImpl::SetDomain(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strDomain = strValue;
}
orlune::q_string COrluneEntityClassroomImpl::GetDescription() const {
    Lock lock(m_mutex);
    return m_strDescription;
}
void COrluneEntityClassroomImpl::SetDescription(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strDescription = strValue;
}
orlune::q_string COrluneEntityClassroomImpl::GetPassword() const {
    Lock lock(m_mutex);
    return m_strPassword;
}
void COrluneEntityClassroomImpl::SetPassword(const orlune::q_string& strValue) {
    Lock lock(m_mutex);
    m_strPassword = strValue;
}
bool COrluneEntityClassroomImpl::GetGlobal() const {
    Lock lock(m_mutex);
    return m_bGlobal;
}
void COrluneEntityClassroomImpl::SetGlobal(bool bValue) {
    Lock lock(m_mutex);
    m_bGlobal = bValue;
}
bool COrluneEntityClassroomImpl::GetOpenEnrollment() const {
    Lock lock(m_mutex);
    return m_bOpenEnrollment;
}
void COrluneEntityClassroomImpl::SetOpenEnrollment(bool bValue) {
    Lock lock(m_mutex);
    m_bOpenEnrollment = bValue;
}
std::string COrluneEntityClassroomImpl::GetCode() const {
    Lock lock(m_mutex);
    return m_strCode;
}
void COrluneEntityClassroomImpl::SetCode(const std::string& strValue) {
    Lock lock(m_mutex);
    m_strCode = strValue;
}
bool COrluneEntityClassroomImpl::GetConnected() const {
    Lock lock(m_mutex);
    return m_bConnected;
}
void COrluneEntityClassroomImpl::SetConnected(bool bValue) {
    Lock lock(m_mutex);
    m_bConnected = bValue;
}

bool COrluneEntityClassroomImpl::AddUser(const std::shared_ptr<IOrluneEntityUser>& spUser) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        if (!spUser) {
            orlune::LogWarning("COrluneEntityClassroomImpl::AddUser - invalid parameter.");
            return false;
        }
        // Filed under the id it has now; a later SetId does not move it.
        if (!m_mapUsers.emplace(spUser->GetId(), spUser).second) {
            orlune::LogWarning("COrluneEntityClassroomImpl::AddUser - user allready added.");
            return false;
        }
        return true;
    });
}

bool COrluneEntityClassroomImpl::RemoveUser(const std::shared_ptr<IOrluneEntityUser>& spUser) {
    return ORLUNE_GUARDED(false, [&] {
        if (!spUser) {
            orlune::LogError("COrluneEntityClassroomImpl::RemoveUser - invalid parameter.");
            return false;
        }
        // The classroom lock is not recursive: the removal by id takes it.
        return RemoveUser(spUser->GetId());
    });
}

bool COrluneEntityClassroomImpl::RemoveUser(const std::string& strId) {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        if (strId.empty()) {
            orlune::LogError("COrluneEntityClassroomImpl::RemoveUser - invalid GUID parameter.");
            return false;
        }
        auto it = m_mapUsers.find(strId);
        if (it == m_mapUsers.end()) {
            orlune::LogWarning("COrluneEntityClassroomImpl::RemoveUser - user not found.");
            return false;
        }
        if (!it->second) {
            orlune::LogWarning("COrluneEntityClassroomImpl::RemoveUser - invalid user found.");
            m_mapUsers.erase(it);
            return true;
        }
        IOrluneEntityUser& user = *it->second;
        ResetUser(user);
        // A student on the classroom's own list stays on it unless dismissed.
        if (user.GetDismissed() || !user.GetPersistent()) {
            m_mapUsers.erase(it);
        }
        return true;
    });
}

bool COrluneEntityClassroomImpl::RemoveAllUsers() {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        for (auto& [strId, spUser] : m_mapUsers) {
            if (spUser) {
                ResetUser(*spUser);
            }
        }
        m_mapUsers.clear();
        return true;
    });
}

bool COrluneEntityClassroomImpl::RemoveOEUsers() {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        for (auto it = m_mapUsers.begin(); it != m_mapUsers.end();) {
            if (!it->second) {
                it = m_mapUsers.erase(it);
            } else if (it->second->GetPersistent()) {
                ++it;
            } else {
                ResetUser(*it->second);
                it = m_mapUsers.erase(it);
            }
        }
        return true;
    });
}

bool COrluneEntityClassroomImpl::GetUser(const std::string& strId, std::shared_ptr<IOrluneEntityUser>& spUser) const {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        if (strId.empty()) {
            orlune::LogError("COrluneEntityClassroomImpl::GetUser - invalid GUID parameter.");
            return false;
        }
        auto it = m_mapUsers.find(strId);
        if (it == m_mapUsers.end()) {
            orlune::LogWarning("COrluneEntityClassroomImpl::GetUser - user not found.");
            return false;
        }
        spUser = it->second;
        return true;
    });
}

bool COrluneEntityClassroomImpl::GetUsers(orlune::ClassroomFilter eFilter,
                                          std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) const {
    return ORLUNE_GUARDED(false, [&] {
        Lock lock(m_mutex);
        for (const auto& [strId, spUser] : m_mapUsers) {
            if (spUser && orlune::PassesUserFilter(eFilter, *spUser)) {
                vecUsers.push_back(spUser);
            }
        }
        return true;
    });
}

void COrluneEntityClassroomImpl::Trace(std::string& strOut) const {
    ORLUNE_GUARDED_VOID([&] {
        std::string strTrace;
        {
            Lock lock(m_mutex);
            AppendTraceLine(strTrace, "m_strId", m_strId.substr(0, m_strId.find('\0')));
            AppendTraceLine(strTrace, "m_strName", TraceText(m_strName));
            AppendTraceLine(strTrace, "m_strDomain", TraceText(m_strDomain));
            AppendTraceLine(strTrace, "m_strDescription", TraceText(m_strDescription));
            AppendTraceLine(strTrace, "Password", m_strPassword.empty() ? "NO" : "YES");
            AppendTraceLine(strTrace, "m_bGlobal", m_bGlobal ? "1" : "0");
            AppendTraceLine(strTrace, "m_bOpenEnrollment", m_bOpenEnrollment ? "1" : "0");
            AppendTraceLine(strTrace, "m_bConnected", m_bConnected ? "1" : "0");
        }
        strOut += strTrace;
    });
}
