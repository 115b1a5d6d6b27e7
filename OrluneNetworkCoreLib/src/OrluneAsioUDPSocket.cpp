#include "OrluneAsioUDPSocket.h"

#include <cerrno>
#include <chrono>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>

#include "OrluneAsioErrorDetails.h"
#include "OrluneAsioErrorsInfo.h"
#include "OrluneAsioHelpers.h"
#include "OrluneAsioLayer.h"
#include "OrluneAsioWriteBuffer.h"
#include "OrluneBaseStorage.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneNetlinkRoute.h"
#include "OrluneNetworkHelpersLinux.h"
#include "OrluneSocketEvents.h"

namespace {

using orlune::AsioErrorDetails;

// The bytes a storage holds; false for a storage that holds none readable.
bool GetBytes(const std::shared_ptr<COrluneBaseStorage>& storage, const std::uint8_t*& data, std::uint32_t& count) {
    if (!storage || !storage->GetWrittenBytesCount(count)) {
        return false;
    }
    data = storage->GetAsMemoryBuffer();
    return data != nullptr || count == 0;
}

bool IsAborted(const boost::system::error_code& error) {
    return error.category() == boost::system::system_category() && error.value() == ECANCELED;
}

}  // namespace

COrluneAsioUDPSocket::COrluneAsioUDPSocket(boost::asio::io_context& ioService)
    : m_vecReceiveBuffer(kReceiveBufferSize, 0),
      m_receiveEndpoint(boost::asio::ip::udp::v4(), 0),
      m_senderEndpoint(boost::asio::ip::udp::v4(), 0),
      m_spLayerHold(COrluneAsioLayer::GetInstance().Hold()),
      m_socket(ioService),
      m_spRoute(std::make_unique<COrluneNetlinkRoute>()),
      m_timer(ioService),
      m_strand(boost::asio::make_strand(ioService)) {}

COrluneAsioUDPSocket::~COrluneAsioUDPSocket() = default;

bool COrluneAsioUDPSocket::Connect(std::uint32_t /*ip*/, std::uint16_t port) {
    return ORLUNE_GUARDED(false, [&] { return Open("COrluneAsioUDPSocket::Connect", port, false); });
}

bool COrluneAsioUDPSocket::Listen(std::uint16_t port) {
    return ORLUNE_GUARDED(false, [&] { return Open("COrluneAsioUDPSocket::Listen", port, true); });
}

bool COrluneAsioUDPSocket::Open(const char* operation, std::uint16_t port, bool receive) {
    std::optional<PendingReport> report;
    bool result = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (GetSocketState() != eClosed) {
            orlune::LogError(std::string(operation) + " - socket should be in Closed state.");
            return false;
        }
        m_nPort = port;
        if (openSocket(report)) {
            result = !receive || bindSocket(report);
        }
    }
    if (report) {
        HandleNetworkError(*report);
    }
    return result;
}

bool COrluneAsioUDPSocket::bindSocket(std::optional<PendingReport>& report) {
    boost::system::error_code error;
    m_socket.bind(Endpoint(boost::asio::ip::address_v4::any(), m_nPort), error);
    // Said once while the port stays taken: an owner that tries the port
    // again at its own pace says itself what it does meanwhile.
    if (error == boost::system::errc::address_in_use && m_nTakenPortLogged != m_nPort) {
        m_nTakenPortLogged = m_nPort;
        ORLUNE_LOG_LIMITED(orlune::eError, "COrluneAsioUDPSocket::Listen - UDP port " + std::to_string(m_nPort) +
                                               " is already taken by another program on this computer.");
    }
    if (error) {
        report = PendingReport{orlune::eBind, error, GetSocketInfo(std::nullopt)};
        closeSocket();
        return false;
    }
    m_nTakenPortLogged = 0;
    StartReceive();
    return true;
}

bool COrluneAsioUDPSocket::Close() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        if (IsOpenLocked()) {
            SetSocketState(eClosing);
            // A tick whose wait already expired can no longer be cancelled;
            // the new generation keeps it from the sink after Close.
            StopTimer();
            // The port is given back at once, so that a socket opened next
            // (the same engine started again) can bind it: it is bound
            // without address reuse. Sends still queued end aborted.
            closeDescriptor();
            boost::asio::post(m_strand, [self = shared_from_this()] { self->OnClose(); });
        }
        return true;
    });
}

bool COrluneAsioUDPSocket::IsOpen() const {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        return IsOpenLocked();
    });
}

bool COrluneAsioUDPSocket::Send(const std::shared_ptr<COrluneBaseStorage>& storage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        std::uint32_t count = 0;
        boost::system::error_code error;
        const std::optional<bool> tried = broadcastStorage(storage, count, error);
        if (!tried) {
            return false;
        }
        // Reported from the strand, as a queued send would be: the caller
        // may hold a lock that its sink takes.
        boost::asio::post(m_strand, [self = shared_from_this(), storage, count, sent = *tried, error] {
            self->OnBroadcast(count, storage, sent ? boost::system::error_code() : error);
        });
        return true;
    });
}

bool COrluneAsioUDPSocket::SendSync(const std::shared_ptr<COrluneBaseStorage>& storage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        std::uint32_t count = 0;
        boost::system::error_code error;
        const std::optional<bool> tried = broadcastStorage(storage, count, error);
        if (!tried) {
            return false;
        }
        if (*tried) {
            return true;
        }
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           "COrluneAsioUDPSocket::SendSync - broadcast sent nowhere: " + AsioErrorDetails(error));
        return false;
    });
}

std::optional<bool> COrluneAsioUDPSocket::broadcastStorage(const std::shared_ptr<COrluneBaseStorage>& storage,
                                                           std::uint32_t& count, boost::system::error_code& error) {
    const std::uint8_t* data = nullptr;
    if (!IsOpenLocked() || !GetBytes(storage, data, count)) {
        return std::nullopt;
    }
    return broadcast(data, count, error);
}

bool COrluneAsioUDPSocket::broadcast(const std::uint8_t* data, std::uint32_t count, boost::system::error_code& error) {
    const std::vector<std::uint32_t> addresses = orlune::GetBroadcastAddresses_linux(*m_spRoute);
    if (addresses.empty()) {
        error = boost::system::error_code(ENETUNREACH, boost::system::system_category());
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           "COrluneAsioUDPSocket::broadcast - no interface that can broadcast is up.");
        return false;
    }
    bool sent = false;
    for (const std::uint32_t address : addresses) {
        const Endpoint destination(orlune::MakeAddressV4(address), m_nPort);
        boost::system::error_code failure;
        const std::size_t bytes = m_socket.send_to(boost::asio::buffer(data, count), destination, 0, failure);
        if (!failure && bytes == count) {
            sent = true;
            continue;
        }
        error = failure ? failure : boost::system::error_code(EMSGSIZE, boost::system::system_category());
        ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioUDPSocket::broadcast - " + GetSocketInfo(destination) +
                                                 " failed with: " + AsioErrorDetails(error));
    }
    return sent;
}

bool COrluneAsioUDPSocket::SendTo(const std::shared_ptr<COrluneBaseStorage>& storage, std::uint32_t ip) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        return sendTo(storage, ip);
    });
}

bool COrluneAsioUDPSocket::StartTimer(std::uint16_t seconds) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::mutex> lock(m_lock);
        SetTimeout(seconds);
        if (seconds == 0) {
            StopTimer();
            return true;
        }
        ++m_nTimerGeneration;
        // Setting the expiry cancels a wait still pending.
        m_timer.expires_after(std::chrono::seconds(seconds));
        ArmTimer(m_nTimerGeneration);
        return true;
    });
}

std::uint32_t COrluneAsioUDPSocket::GetIPAddress(bool remote) const {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!IsOpenLocked()) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioUDPSocket::GetIPAddress - socket is closed.");
            return 0;
        }
        if (remote) {
            return orlune::GetIPAddress(m_senderEndpoint.address());
        }
        boost::system::error_code error;
        const Endpoint local = m_socket.local_endpoint(error);
        if (error) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneAsioUDPSocket::GetIPAddress - failed to retrive socket endpoint.");
            return 0;
        }
        return orlune::GetIPAddress(local.address());
    });
}

bool COrluneAsioUDPSocket::IsOpenLocked() const {
    return GetSocketState() == eOpen && m_socket.is_open();
}

bool COrluneAsioUDPSocket::openSocket(std::optional<PendingReport>& report) {
    boost::system::error_code error;
    m_socket.open(boost::asio::ip::udp::v4(), error);
    if (error) {
        report = PendingReport{orlune::eOpen, error, GetSocketInfo(std::nullopt)};
        return false;
    }
    orlune::KeepFromChildPrograms(m_socket.native_handle());
    try {
        // No address reuse: on Linux it would let any later socket with the
        // same option bind our port and take every unicast sent to it. A
        // datagram port is free again as soon as its socket closes.
        m_socket.set_option(boost::asio::socket_base::broadcast(true));
    } catch (...) {
        // Without the options the descriptor is useless; closing it lets a
        // later Connect or Listen open a fresh one.
        boost::system::error_code ignored;
        m_socket.close(ignored);
        throw;
    }
    // A socket that cannot read the interfaces still sends unicasts; its
    // broadcasts then fail and say so.
    m_spRoute->Open();
    SetSocketState(eOpen);
    return true;
}

void COrluneAsioUDPSocket::closeSocket() {
    SetSocketState(eClosed);
    closeDescriptor();
}

void COrluneAsioUDPSocket::closeDescriptor() {
    if (!m_socket.is_open()) {
        return;
    }
    boost::system::error_code error;
    m_socket.shutdown(boost::asio::socket_base::shutdown_both, error);
    // An unconnected datagram socket always answers ENOTCONN.
    if (error && !(error.category() == boost::system::system_category() && error.value() == ENOTCONN)) {
        orlune::LogError("COrluneAsioUDPSocket::closeSocket - socket shutdown failed with: " + AsioErrorDetails(error));
    }
    error.clear();
    m_spRoute->Close();
    m_socket.close(error);
    if (error) {
        orlune::LogError("COrluneAsioUDPSocket::closeSocket - socket close failed with: " + AsioErrorDetails(error));
    }
}

bool COrluneAsioUDPSocket::sendTo(const std::shared_ptr<COrluneBaseStorage>& storage, std::uint32_t ip) {
    const std::uint8_t* data = nullptr;
    std::uint32_t count = 0;
    if (!IsOpenLocked() || !GetBytes(storage, data, count)) {
        return false;
    }
    const Endpoint destination(orlune::MakeAddressV4(ip), m_nPort);
    m_socket.async_send_to(
        boost::asio::buffer(data, count), destination, 0,
        boost::asio::bind_executor(m_strand, [self = shared_from_this(), buffer = COrluneAsioWriteBuffer(storage),
                                              destination](const boost::system::error_code& error, std::size_t bytes) {
            self->OnSend(error, bytes, buffer.GetStorage(), destination);
        }));
    return true;
}

void COrluneAsioUDPSocket::StartReceive() {
    m_socket.async_receive_from(
        boost::asio::buffer(m_vecReceiveBuffer), m_receiveEndpoint, 0,
        boost::asio::bind_executor(
            m_strand, [self = shared_from_this()](const boost::system::error_code& error, std::size_t bytes) {
                self->OnReceive(error, bytes);
            }));
}

void COrluneAsioUDPSocket::OnReceive(const boost::system::error_code& error, std::size_t bytes) {
    ORLUNE_GUARDED_VOID([&] {
        if (error) {
            // A refused or reset report is an ICMP answer to one of our own
            // sends, and an aborted receive is our own close: none of them
            // is the receiver's business.
            const int value = error.value();
            if (value != ECONNRESET && value != ECONNREFUSED && value != ECANCELED) {
                std::optional<PendingReport> report;
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    report = PendingReport{orlune::eReceive, error, GetSocketInfo(m_receiveEndpoint)};
                }
                HandleNetworkError(*report);
            }
        } else {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_senderEndpoint = m_receiveEndpoint;
            }
            if (auto sink = GetSocketNotify()) {
                sink->OnDataReceived(static_cast<std::uint32_t>(bytes), m_vecReceiveBuffer, shared_from_this());
            }
        }
        std::lock_guard<std::mutex> lock(m_lock);
        if (IsOpenLocked()) {
            StartReceive();
        }
    });
}

void COrluneAsioUDPSocket::OnSend(const boost::system::error_code& error, std::size_t bytes,
                                  const std::shared_ptr<COrluneBaseStorage>& storage, const Endpoint& destination) {
    ORLUNE_GUARDED_VOID([&] {
        if (error) {
            std::optional<PendingReport> report;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                report = PendingReport{orlune::eSend, error, GetSocketInfo(destination)};
            }
            HandleNetworkError(*report);
            return;
        }
        if (auto sink = GetSocketNotify()) {
            sink->OnDataSent(static_cast<std::uint32_t>(bytes), storage);
        }
    });
}

void COrluneAsioUDPSocket::OnBroadcast(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage,
                                       const boost::system::error_code& error) {
    ORLUNE_GUARDED_VOID([&] {
        if (error) {
            std::optional<PendingReport> report;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                report = PendingReport{orlune::eSend, error, GetSocketInfo(std::nullopt) + " - broadcast"};
            }
            HandleNetworkError(*report);
            return;
        }
        if (auto sink = GetSocketNotify()) {
            sink->OnDataSent(bytes, storage);
        }
    });
}

void COrluneAsioUDPSocket::OnClose() {
    ORLUNE_GUARDED_VOID([&] {
        std::lock_guard<std::mutex> lock(m_lock);
        const SocketState state = GetSocketState();
        if (state != eClosing) {
            orlune::LogError("COrluneAsioUDPSocket::OnClose - invalid socket state: " +
                             std::to_string(static_cast<std::int32_t>(state)));
            return;
        }
        if (GetTimeout() != 0) {
            StopTimer();
        }
        closeSocket();
    });
}

void COrluneAsioUDPSocket::ArmTimer(std::uint64_t generation) {
    m_timer.async_wait([self = shared_from_this(), generation](const boost::system::error_code& error) {
        self->OnTimer(error, generation);
    });
}

bool COrluneAsioUDPSocket::StopTimer() {
    ++m_nTimerGeneration;
    try {
        m_timer.cancel();
        return true;
    } catch (const boost::system::system_error& failure) {
        orlune::LogError("COrluneAsioUDPSocket::StopTimer - cancel timer failed with: " +
                         AsioErrorDetails(failure.code()));
        return false;
    }
}

void COrluneAsioUDPSocket::OnTimer(const boost::system::error_code& error, std::uint64_t generation) {
    ORLUNE_GUARDED_VOID([&] {
        if (IsAborted(error)) {
            return;
        }
        if (error) {
            orlune::LogError("COrluneAsioUDPSocket::OnTimer - failed with: " + AsioErrorDetails(error));
            return;
        }
        {
            // A stop or restart that came after this tick expired but before
            // it ran has already decided what follows.
            std::lock_guard<std::mutex> lock(m_lock);
            if (generation != m_nTimerGeneration) {
                return;
            }
        }
        if (auto sink = GetSocketNotify()) {
            sink->OnTimer();
        }
        // Re-armed under the mutex, and only when no stop or close came in
        // while the sink ran.
        std::lock_guard<std::mutex> lock(m_lock);
        const std::uint32_t period = GetTimeout();
        if (generation == m_nTimerGeneration && period != 0 && IsOpenLocked()) {
            m_timer.expires_after(std::chrono::seconds(period));
            ArmTimer(generation);
        }
    });
}

std::string COrluneAsioUDPSocket::GetSocketInfo(const std::optional<Endpoint>& remote) const {
    std::string details;
    boost::system::error_code error;
    const Endpoint local = m_socket.local_endpoint(error);
    if (!error) {
        details = "local address " + orlune::GetStringAddress(local.address(), local.port());
    }
    if (remote) {
        if (!details.empty()) {
            details += " - ";
        }
        details += "remote address " + orlune::GetStringAddress(remote->address(), remote->port());
    }
    std::string description = "UDP socket";
    if (!details.empty()) {
        description += "[" + details + "]";
    }
    return description;
}

void COrluneAsioUDPSocket::HandleNetworkError(const PendingReport& report) {
    std::string text;
    const orlune::ErrorCode code = orlune::GetErrorInfo(report.m_error, text);
    COrluneBaseSocket::HandleNetworkError(report.m_eCategory, report.m_strDescription, code, text);
}
