#include "OrluneAsioTCPListener.h"

#include <cerrno>

#include "OrluneAsioHelpers.h"
#include "OrluneAsioLayer.h"
#include "OrluneAsioTCPSocket.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneSocketFactory.h"

namespace {

std::string CodeAndMessage(const boost::system::error_code& error) {
    return std::to_string(error.value()) + "(" + error.message() + ")";
}

// Failures that concern a shortage that may pass, or only the one connection
// that was being accepted (Linux hands a new connection's pending network
// error to accept), so accepting should go on.
bool IsPassingFailure(const boost::system::error_code& error) {
    if (error.category() != boost::system::system_category()) {
        return false;
    }
    switch (error.value()) {
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
        case ENETDOWN:
        case ENETUNREACH:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENONET:
        case ENOPROTOOPT:
        case EOPNOTSUPP:
        case EPROTO:
        case ECONNABORTED:
            return true;
        default:
            return false;
    }
}

}  // namespace

COrluneAsioTCPListener::COrluneAsioTCPListener() : m_spLayerHold(COrluneAsioLayer::GetInstance().Hold()) {}

COrluneAsioTCPListener::~COrluneAsioTCPListener() = default;

bool COrluneAsioTCPListener::Start(const std::shared_ptr<IOrluneAcceptorEvents>& sink, std::uint16_t port,
                                   std::uint32_t timeout) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!COrluneBaseListener::Start(sink, port, timeout)) {
            return false;
        }
        m_bStopped = false;
        if (!m_reserve.Take()) {
            orlune::LogWarning("COrluneAsioTCPListener::Start - no descriptors to hold in reserve.");
        }
        return Listen();
    });
}

bool COrluneAsioTCPListener::Listen() {
    auto socket = COrluneSocketFactory::CreateSocket(orlune::eAsioSocket, orlune::eTCPConnection);
    auto tcpSocket = std::dynamic_pointer_cast<COrluneAsioTCPSocket>(socket);
    if (!tcpSocket) {
        orlune::LogError("COrluneAsioTCPListener::Start - cannot create TCP socket.");
        return false;
    }
    tcpSocket->SetTimeout(GetSocketTimeout());
    const bool listening = ORLUNE_GUARDED(false, [&] {
        if (!m_spAcceptor) {
            using boost::asio::ip::tcp;
            auto acceptor = std::make_shared<tcp::acceptor>(COrluneAsioLayer::GetInstance().GetIOService());
            // A port another program holds is the usual failure: the line
            // names the port and what the system said.
            boost::system::error_code error;
            acceptor->open(tcp::v4(), error);
            if (!error) {
                orlune::KeepFromChildPrograms(acceptor->native_handle());
                acceptor->set_option(tcp::acceptor::reuse_address(true), error);
            }
            if (!error) {
                acceptor->bind(tcp::endpoint(boost::asio::ip::address_v4::any(), GetPort()), error);
            }
            if (!error) {
                acceptor->listen(boost::asio::socket_base::max_listen_connections, error);
            }
            if (error) {
                orlune::LogError("COrluneAsioTCPListener::Start - cannot listen on TCP port " +
                                 std::to_string(GetPort()) + ": " + error.message() + ".");
                return false;
            }
            m_spAcceptor = acceptor;
        }
        return true;
    });
    if (!listening) {
        return false;
    }
    tcpSocket->AsyncAccept(*m_spAcceptor, [self = shared_from_this(), socket](const boost::system::error_code& error) {
        self->OnAccept(socket, error);
    });
    return true;
}

bool COrluneAsioTCPListener::OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket,
                                      const boost::system::error_code& error) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (error) {
            // First of all, and before the error is looked into (which may
            // already need a descriptor): whatever runs next in this process
            // may need one. The retry takes the reserve again.
            m_reserve.Release();
            const bool cancelled = error.category() == boost::system::system_category() && error.value() == ECANCELED;
            if (!cancelled) {
                ORLUNE_LOG_LIMITED(orlune::eError,
                                   "COrluneAsioTCPListener::OnAccept - failed with error " + CodeAndMessage(error));
            }
            if (socket && socket->IsOpen()) {
                socket->Close();
            }
            if (!cancelled && !m_bStopped && IsPassingFailure(error)) {
                ScheduleRetry();
            }
            return false;
        }
        if (m_bStopped) {
            // Accepted just before Stop closed the acceptor: nobody will own
            // the connection, and it closes when the socket goes with this
            // completion.
            return false;
        }
        Accept(socket);
        auto tcpSocket = std::dynamic_pointer_cast<COrluneAsioTCPSocket>(socket);
        if (!tcpSocket) {
            orlune::LogError("COrluneAsioTCPListener::OnAccept - invalid TCP socket.");
        } else if (!tcpSocket->OnAccept() && !tcpSocket->IsCloseState()) {
            // A socket its sink closed at once was not meant to read.
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneAsioTCPListener::OnAccept - failed to put TCP socket in receive mode.");
        }
        return Listen();
    });
}

void COrluneAsioTCPListener::ScheduleRetry() {
    if (!m_spRetryTimer) {
        m_spRetryTimer = std::make_shared<boost::asio::steady_timer>(COrluneAsioLayer::GetInstance().GetIOService());
    }
    ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneAsioTCPListener::OnAccept - accepting again after a short delay.");
    m_spRetryTimer->expires_after(kAcceptRetryDelay);
    m_spRetryTimer->async_wait(
        [self = shared_from_this()](const boost::system::error_code& error) { self->OnRetry(error); });
}

void COrluneAsioTCPListener::OnRetry(const boost::system::error_code& error) {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (error || m_bStopped) {
            return;
        }
        if (!m_reserve.IsHeld() && !m_reserve.Take()) {
            // Still none to spare: accepting now would take the last ones.
            ScheduleRetry();
            return;
        }
        Listen();
    });
}

bool COrluneAsioTCPListener::Stop() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStopped = true;
        m_reserve.Release();
        if (m_spRetryTimer) {
            m_spRetryTimer->cancel();
        }
        const bool result = COrluneBaseListener::Stop();
        if (!m_spAcceptor) {
            // Its start failed (and said why): there is no port to close, as
            // when a failed start is undone.
            orlune::LogInfo("COrluneAsioTCPListener::Stop - the listener never opened its port; nothing to close.");
            return false;
        }
        boost::system::error_code error;
        m_spAcceptor->close(error);
        if (error) {
            orlune::LogError("COrluneAsioTCPListener::Stop - failed with error " + CodeAndMessage(error));
            return false;
        }
        return result;
    });
}
