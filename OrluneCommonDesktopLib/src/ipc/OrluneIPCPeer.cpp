#include "ipc/OrluneIPCPeer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <memory>
#include <fstream>
#include <sstream>
#include <vector>

#include "processes/ProcessHandler.h"

namespace {

std::string ProcPath(pid_t nPid, const char* pszEntry) {
    return "/proc/" + std::to_string(nPid) + "/" + pszEntry;
}

}  // namespace

std::shared_ptr<COrluneIPCPeer> COrluneIPCPeer::FromSocket(int nSocket) {
    struct ucred cred {};
    socklen_t nLength = sizeof(cred);
    if (::getsockopt(nSocket, SOL_SOCKET, SO_PEERCRED, &cred, &nLength) != 0 || nLength != sizeof(cred)) {
        return nullptr;
    }
    // A peer of another pid namespace reads as pid 0: it cannot be pinned.
    const int nPidFd = cred.pid > 0 ? ProcessHandler::OpenPidFd(cred.pid) : -1;
    return std::make_shared<COrluneIPCPeer>(cred.pid, cred.uid, cred.gid, nPidFd);
}

COrluneIPCPeer::COrluneIPCPeer(pid_t nPid, uid_t nUid, gid_t nGid, int nPidFd)
    : m_nPid(nPid), m_nUid(nUid), m_nGid(nGid), m_nPidFd(nPidFd) {}

COrluneIPCPeer::~COrluneIPCPeer() {
    if (m_nPidFd >= 0) {
        ::close(m_nPidFd);
    }
}

bool COrluneIPCPeer::IsAlive() const {
    return ProcessHandler::SignalPidFd(m_nPidFd, 0);
}

std::optional<std::string> COrluneIPCPeer::GetExecutablePath() const {
    if (!IsAlive()) {
        return std::nullopt;
    }
    std::vector<char> buffer(4097);
    const ssize_t nLength = ::readlink(ProcPath(m_nPid, "exe").c_str(), buffer.data(), buffer.size());
    if (nLength <= 0 || static_cast<std::size_t>(nLength) >= buffer.size()) {
        return std::nullopt;
    }
    // Read first, check after: if the process ended in between, its id may
    // already name another one and the path read may be that one's.
    if (!IsAlive()) {
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(nLength));
}

bool COrluneIPCPeer::RunsExecutable(const std::string& strPath) const {
    // Checked on both sides: if the process ended in between, its id may
    // already name another one, and what was read may be that one's.
    return IsAlive() && ProcessHandler::RunsExecutable(m_nPid, strPath) && IsAlive();
}

std::optional<std::uint64_t> COrluneIPCPeer::GetStartTime() const {
    if (!IsAlive()) {
        return std::nullopt;
    }
    std::ifstream file(ProcPath(m_nPid, "stat"));
    std::string strLine;
    if (!std::getline(file, strLine)) {
        return std::nullopt;
    }
    // The command name (field 2) may hold spaces and ')': the fields after it
    // start behind the last ')'. The start time is field 22.
    const auto nClose = strLine.rfind(')');
    if (nClose == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(strLine.substr(nClose + 1));
    std::string strField;
    for (int nIndex = 3; nIndex <= 22; ++nIndex) {
        if (!(fields >> strField)) {
            return std::nullopt;
        }
    }
    if (!IsAlive()) {
        return std::nullopt;
    }
    std::uint64_t nStart = 0;
    const auto [pEnd, error] = std::from_chars(strField.data(), strField.data() + strField.size(), nStart);
    if (error != std::errc() || pEnd != strField.data() + strField.size()) {
        return std::nullopt;
    }
    return nStart;
}
