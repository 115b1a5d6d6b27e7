#include "ipc/OrluneIPCListener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include "OrluneGuard.h"
#include "ipc/OrluneIPCConnection.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneLogger.h"
#include "ipc/OrluneQtObjectLater.h"

std::shared_ptr<COrluneIPCListener> COrluneIPCListener::Open(const std::string& strService, Handler handler,
                                                             ErrorHandler errorHandler, PreferredUid preferredUid,
                                                             ReservedPid reservedPid) {
    orlune::ipc::CListenSocket socket;
    if (!orlune::ipc::OpenListenSocket(strService, socket)) {
        return nullptr;
    }
    std::shared_ptr<COrluneIPCListener> pListener(
        new COrluneIPCListener(strService, std::move(handler), std::move(errorHandler), std::move(preferredUid),
                               std::move(reservedPid), std::move(socket)));
    pListener->Start();
    return pListener;
}

COrluneIPCListener::COrluneIPCListener(std::string strService, Handler handler, ErrorHandler errorHandler,
                                       PreferredUid preferredUid, ReservedPid reservedPid,
                                       orlune::ipc::CListenSocket socket)
    : m_strService(std::move(strService)),
      m_handler(std::move(handler)),
      m_errorHandler(std::move(errorHandler)),
      m_preferredUid(std::move(preferredUid)),
      m_reservedPid(std::move(reservedPid)),
      m_socket(std::move(socket)),
      m_nConnectsPerPeriod(COrluneIPCSettings::GetMaxConnectsPerUid()),
      m_nPreferredConnectsPerPeriod(COrluneIPCSettings::GetMaxConnectsOfPreferredUid()),
      m_connectsPeriod(COrluneIPCSettings::GetConnectsPeriod()),
      m_connectRate(m_nConnectsPerPeriod, m_connectsPeriod),
      m_preferredConnectRate(m_nPreferredConnectsPerPeriod, m_connectsPeriod),
      m_pNotifier(nullptr, &DeleteQtObjectLater<QSocketNotifier>) {}

COrluneIPCListener::~COrluneIPCListener() {
    Close();
}

void COrluneIPCListener::Start() {
    std::weak_ptr<COrluneIPCListener> weak = weak_from_this();
    m_pNotifier.reset(new QSocketNotifier(m_socket.socket.Get(), QSocketNotifier::Read));
    QObject::connect(m_pNotifier.get(), &QSocketNotifier::activated, [weak] {
        if (auto self = weak.lock()) {
            self->OnAcceptable();
        }
    });
}

void COrluneIPCListener::Close() {
    m_pNotifier.reset();
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto& [pRaw, pConnection] : connections) {
        pConnection->Shutdown();
    }
    if (m_socket.socket.Valid()) {
        // The file goes while the lock is still held, so no new server's socket is removed.
        orlune::ipc::RemoveSocketFile(m_socket, m_strService);
    }
    m_socket.socket.Reset();
    m_socket.lock.Reset();
    m_socket.folder.Reset();
}

void COrluneIPCListener::OnAcceptable() {
    const auto self = shared_from_this();
    // A few at a time: the notifier calls again on the loop's next turn while
    // more wait, so a user who connects without pause holds up no timer,
    // reply or other peer of this loop.
    for (std::size_t nTurn = 0; nTurn < orlune::limits::kIpcAcceptsPerTurn; ++nTurn) {
        orlune::ipc::CUniqueFd peerSocket(
            ::accept4(m_socket.socket.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!peerSocket.Valid()) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                LogLimited(m_refusalLog,
                           "COrluneIPCListener - " + m_strService + ": accept failed: " + std::strerror(errno),
                           orlune::eError);
            }
            return;
        }
        // The user is known from the kernel's record alone, before anything
        // is spent on a connection that is refused.
        struct ucred cred {};
        socklen_t nLength = sizeof(cred);
        if (::getsockopt(peerSocket.Get(), SOL_SOCKET, SO_PEERCRED, &cred, &nLength) != 0 || nLength != sizeof(cred)) {
            LogLimited(m_refusalLog, "COrluneIPCListener - " + m_strService + ": peer without credentials; closed.",
                       orlune::eWarning);
            continue;
        }
        // A user who loops on connecting would otherwise write a line per try.
        if (const std::string strWhy = WhyRefused(cred.uid, cred.pid); !strWhy.empty()) {
            LogLimited(m_refusalLog,
                       "COrluneIPCListener - " + m_strService + ": " + strWhy + "; new connection of uid " +
                           std::to_string(cred.uid) + " closed.",
                       orlune::eWarning);
            continue;
        }
        auto pPeer = COrluneIPCPeer::FromSocket(peerSocket.Get());
        if (!pPeer) {
            LogLimited(m_refusalLog, "COrluneIPCListener - " + m_strService + ": peer without credentials; closed.",
                       orlune::eWarning);
            continue;
        }
        auto pConnection = std::make_shared<COrluneIPCConnection>(std::move(peerSocket), std::move(pPeer), m_strService,
                                                                  weak_from_this());
        m_connections.emplace(pConnection.get(), pConnection);
        pConnection->Start();
    }
}

bool COrluneIPCListener::IsPreferred(uid_t nUid) const {
    return m_preferredUid && ORLUNE_GUARDED(false, [&] { return m_preferredUid(nUid); });
}

bool COrluneIPCListener::IsReserved(pid_t nPid) const {
    return nPid > 0 && m_reservedPid && ORLUNE_GUARDED(false, [&] { return m_reservedPid(nPid); });
}

std::string COrluneIPCListener::WhyRefused(uid_t nUid, pid_t nPid) {
    if (IsReserved(nPid)) {
        std::size_t nSameProcess = 0;
        for (const auto& [pRaw, pConnection] : m_connections) {
            nSameProcess += pConnection->GetPeer().GetPid() == nPid ? 1 : 0;
        }
        if (nSameProcess >= COrluneIPCSettings::GetMaxPeersPerUid()) {
            return std::to_string(nSameProcess) + " peers of the watched process connected already";
        }
        return "";
    }
    const bool bPreferred = IsPreferred(nUid);
    // Before the peers are counted: a try refused here costs next to nothing.
    if (bPreferred && !m_preferredConnectRate.Take(nUid)) {
        return "the user this service is for connected " + std::to_string(m_nPreferredConnectsPerPeriod) +
               " times within " + std::to_string(m_connectsPeriod.count()) + " ms already";
    }
    std::size_t nSameUser = 0;
    std::size_t nSamePool = 0;
    for (const auto& [pRaw, pConnection] : m_connections) {
        const COrluneIPCPeer& other = pConnection->GetPeer();
        if (IsReserved(other.GetPid())) {
            continue;  // in a place of its own
        }
        nSameUser += other.GetUid() == nUid ? 1 : 0;
        nSamePool += IsPreferred(other.GetUid()) == bPreferred ? 1 : 0;
    }
    if (!bPreferred && nSameUser >= COrluneIPCSettings::GetMaxPeersPerUid()) {
        return std::to_string(nSameUser) + " peers of this user connected already";
    }
    if (nSamePool >= COrluneIPCSettings::GetMaxPeers()) {
        return std::to_string(nSamePool) + " peers connected already";
    }
    if (!bPreferred && !m_connectRate.Take(nUid)) {
        return "this user connected " + std::to_string(m_nConnectsPerPeriod) + " times within " +
               std::to_string(m_connectsPeriod.count()) + " ms already";
    }
    return "";
}

void COrluneIPCListener::LogLimited(COrluneLogRateLimit& limit, const std::string& strLine,
                                    orlune::log_severity_level level) {
    if (const auto line = limit.Pass(strLine)) {
        GetOrluneLogger()->LogMessage(*line, level);
    }
}

void COrluneIPCListener::LogForPeer(const std::string& strLine, orlune::log_severity_level level) {
    LogLimited(m_peerLog, strLine, level);
}

void COrluneIPCListener::OnMessage(const std::shared_ptr<COrluneIPCConnection>& connection, std::uint32_t nSerial,
                                   const COrluneIPCMessage& message) {
    if (!m_handler) {
        return;
    }
    auto pReply = std::make_shared<COrluneIPCReply>(connection, nSerial);
    ORLUNE_GUARDED_VOID([&] { m_handler(message, pReply, connection->GetPeer()); });
}

void COrluneIPCListener::OnConnectionEnded(COrluneIPCConnection* pConnection) {
    const auto it = m_connections.find(pConnection);
    if (it == m_connections.end()) {
        return;
    }
    // Kept until this call returns: the connection is still on the stack below.
    const auto pKeep = it->second;
    m_connections.erase(it);
    if (m_errorHandler) {
        ORLUNE_GUARDED_VOID([&] { m_errorHandler(pKeep->GetPeer()); });
    }
}
