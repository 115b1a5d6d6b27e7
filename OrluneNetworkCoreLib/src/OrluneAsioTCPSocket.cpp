#include "OrluneAsioTCPSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <span>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstddef>

#include <boost/asio/error.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "OrluneAsioErrorDetails.h"
#include "OrluneAsioErrorsInfo.h"
#include "OrluneAsioHelpers.h"
#include "OrluneHeapTrim.h"
#include "OrluneAsioLayer.h"
#include "OrluneBaseStorage.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneQueuedBytesBudget.h"
#include "OrluneSocketEvents.h"

namespace {

using orlune::AsioErrorDetails;

bool IsSystemError(const boost::system::error_code& error, int value) {
    return error.category() == boost::system::system_category() && error.value() == value;
}

// A whole-number option of the system's TCP level, in the form asio sets.
template <int Level, int Name>
class CIntegerOption {
public:
    explicit CIntegerOption(int value) : m_nValue(value) {}
    template <typename Protocol>
    int level(const Protocol&) const {
        return Level;
    }
    template <typename Protocol>
    int name(const Protocol&) const {
        return Name;
    }
    template <typename Protocol>
    const int* data(const Protocol&) const {
        return &m_nValue;
    }
    template <typename Protocol>
    std::size_t size(const Protocol&) const {
        return sizeof m_nValue;
    }

private:
    int m_nValue;
};

// The system's figures of a connection as far as the bytes the peer
// acknowledged, which the C library's older view of them stops short of:
// the pacing rate and its ceiling come between.
struct CTcpInfoWithAcknowledged {
    tcp_info m_info;
    std::uint64_t m_nPacingRate;
    std::uint64_t m_nMaxPacingRate;
    std::uint64_t m_nBytesAcked;
};
static_assert(offsetof(CTcpInfoWithAcknowledged, m_nBytesAcked) == 120, "the system's layout of its TCP figures");

// Keep-alive probes per watch period: the last one goes out as the user
// time-out ends, so both ways of giving up agree.
constexpr int kPeerProbes = orlune::limits::kPeerProbes;
constexpr int kUnacknowledgedPeriods = orlune::limits::kPeerUnacknowledgedPeriods;

// The completion of one chunk. As a continuation of the handler that
// started it, asio completes it on the same worker thread when it can,
// instead of waking another one for every chunk.
template <typename Function>
class CChunkCompletion {
public:
    explicit CChunkCompletion(Function function) : m_function(std::move(function)) {}

    template <typename... Args>
    void operator()(Args&&... args) {
        m_function(std::forward<Args>(args)...);
    }

    friend bool asio_handler_is_continuation(CChunkCompletion*) { return true; }

private:
    Function m_function;
};

template <typename Function>
CChunkCompletion<Function> MakeChunkCompletion(Function function) {
    return CChunkCompletion<Function>(std::move(function));
}

}  // namespace

COrluneAsioTCPSocket::COrluneAsioTCPSocket(boost::asio::io_context& ioService)
    : m_spLayerHold(COrluneAsioLayer::GetInstance().Hold()),
      m_socket(ioService),
      m_readBuffer(kInitialReadAhead, kMaxReadAhead),
      m_readDeadline(ioService),
      m_sendDeadline(ioService),
      m_strand(boost::asio::make_strand(ioService)) {}

COrluneAsioTCPSocket::~COrluneAsioTCPSocket() = default;

bool COrluneAsioTCPSocket::Connect(std::uint32_t ip, std::uint16_t port) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        SetSocketState(eConnecting);
        boost::system::error_code error;
        if (m_socket.is_open()) {
            m_socket.shutdown(boost::asio::socket_base::shutdown_both, error);
            if (error && !IsSystemError(error, ENOTCONN)) {
                orlune::LogWarning("COrluneAsioTCPSocket::Connect - socket shutdown failed with: " +
                                   AsioErrorDetails(error));
            }
            error.clear();
            m_socket.close(error);
            m_bDescriptorOpen = false;
            if (error && !IsSystemError(error, ENOTCONN)) {
                orlune::LogWarning("COrluneAsioTCPSocket::Connect - socket close failed with: " +
                                   AsioErrorDetails(error));
            }
            error.clear();
        }
        m_socket.open(boost::asio::ip::tcp::v4(), error);
        if (error) {
            orlune::LogError("COrluneAsioTCPSocket::Connect - socket open failed with: " + AsioErrorDetails(error));
            return false;
        }
        m_bDescriptorOpen = true;
        orlune::KeepFromChildPrograms(m_socket.native_handle());
        m_nRemoteAddress = 0;
        m_nLocalAddress = 0;
        m_socket.set_option(boost::asio::socket_base::keep_alive(true));
        DisableSendDelay();
        m_sendQueue.Reset();
        m_sendWatch.Reset();
        m_nWritten = 0;
        m_nAckedAtStart.reset();
        m_bClosedByOwner = false;
        const boost::asio::ip::tcp::endpoint endpoint(orlune::MakeAddressV4(ip), port);
        m_socket.async_connect(endpoint, [self = shared_from_this()](const boost::system::error_code& result) {
            self->OnConnect(result);
        });
        return true;
    });
}

void COrluneAsioTCPSocket::DisableSendDelay() {
    // Sends are already gathered into one write per burst, so holding a small
    // write back until the peer acknowledges the last one only adds the
    // peer's delayed-acknowledgement time (about 40 ms) to every command.
    boost::system::error_code error;
    m_socket.set_option(boost::asio::ip::tcp::no_delay(true), error);
    if (error) {
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           "COrluneAsioTCPSocket - TCP_NODELAY failed with: " + AsioErrorDetails(error));
    }
}

void COrluneAsioTCPSocket::OnConnect(const boost::system::error_code& error) {
    ORLUNE_GUARDED_VOID([&] {
        // A connect the close cancelled is reported as aborted, like any
        // other failed connect.
        if (error) {
            HandleNetworkError(orlune::eConnect, error);
            return;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // The owner may have given the connection up after the system
            // made it but before this completion ran: a connection it closed
            // must neither be reported as made nor start reading. A close
            // that comes from here on finds the connection made.
            if (!ChangeSocketState(eConnecting, eConnected)) {
                ORLUNE_LOG_LIMITED(orlune::eInfo,
                                   "COrluneAsioTCPSocket::OnConnect - the connection was closed as it was made; "
                                   "its completion is dropped.");
                return;
            }
            RememberAddresses();
            m_nAckedAtStart = ReadAcknowledged();
        }
        bool startReceive = true;
        if (auto sink = GetSocketNotify()) {
            sink->OnConnect(startReceive);
        }
        if (startReceive) {
            StartReading();
        }
    });
}

void COrluneAsioTCPSocket::AsyncAccept(boost::asio::ip::tcp::acceptor& acceptor, AcceptHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    acceptor.async_accept(
        m_socket, [self = shared_from_this(), handler = std::move(handler)](const boost::system::error_code& error) {
            if (!error) {
                // From here a Close by the acceptor sink has a descriptor to close.
                std::lock_guard<std::recursive_mutex> accepted(self->m_lock);
                self->m_bDescriptorOpen = self->m_socket.is_open();
                if (self->m_bDescriptorOpen) {
                    orlune::KeepFromChildPrograms(self->m_socket.native_handle());
                }
                self->RememberAddresses();
                self->DisableSendDelay();
            }
            handler(error);
        });
}

bool COrluneAsioTCPSocket::OnAccept() {
    return ORLUNE_GUARDED(false, [&] {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            m_sendQueue.Reset();
            m_sendWatch.Reset();
            m_nWritten = 0;
            m_nAckedAtStart = ReadAcknowledged();
            // A Close that came between the accept and now (the acceptor sink
            // refusing the connection) stays in force.
            if (!m_socket.is_open() || !ChangeSocketState(eClosed, eConnected)) {
                return false;
            }
        }
        return StartReading();
    });
}

bool COrluneAsioTCPSocket::Close() {
    return ORLUNE_GUARDED(false, [&] {
        // An accepted connection is still eClosed while its acceptor sink
        // runs, but it already has a descriptor to close.
        const SocketState state = GetSocketState();
        if (state == eClosing || (state == eClosed && !m_bDescriptorOpen)) {
            return true;
        }
        SetSocketState(eClosing);
        m_bClosedByOwner = true;
        boost::asio::post(m_strand, [self = shared_from_this()] { self->OnClose(); });
        return true;
    });
}

void COrluneAsioTCPSocket::OnClose() {
    const bool closed = ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        StopWatching(m_readDeadline);
        StopWatching(m_sendDeadline);
        if (!m_socket.is_open()) {
            SetSocketState(eClosed);
            return true;
        }
        boost::system::error_code error;
        m_socket.shutdown(boost::asio::socket_base::shutdown_both, error);
        if (error && !IsSystemError(error, ENOTCONN)) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::CloseSocket - socket shutdown failed with: " +
                                                     AsioErrorDetails(error));
        }
        error.clear();
        m_socket.close(error);
        m_bDescriptorOpen = false;
        if (error) {
            HandleNetworkError(orlune::eClose, error);
        }
        SetSocketState(eClosed);
        // What its queues held goes back to the system once they are freed.
        COrluneHeapTrim::NoteLinkClosed();
        return true;
    });
    if (!closed) {
        SetSocketState(eClosed);
    }
}

bool COrluneAsioTCPSocket::IsOpen() const {
    return m_bDescriptorOpen.load() && GetSocketState() == eConnected;
}

std::uint32_t COrluneAsioTCPSocket::GetIPAddress(bool remote) const {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // An accepted connection is still eClosed while its acceptor sink
        // runs, but it already has its addresses.
        const bool accepted = GetSocketState() == eClosed && m_bDescriptorOpen;
        if (!IsOpen() && !accepted) {
            if (m_bClosedByOwner) {
                // A handler of the connection asking as its owner closed it.
                ORLUNE_LOG_LIMITED(orlune::eInfo,
                                   "COrluneAsioTCPSocket::GetIPAddress - asked after the connection "
                                   "was closed; no address.");
            } else {
                ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::GetIPAddress - socket is closed.");
            }
            return 0;
        }
        // Asked for every message by some owners: the addresses of the
        // connection were taken when it was made.
        const std::uint32_t known = remote ? m_nRemoteAddress : m_nLocalAddress;
        if (known != 0) {
            return known;
        }
        boost::system::error_code error;
        const auto endpoint = remote ? m_socket.remote_endpoint(error) : m_socket.local_endpoint(error);
        if (error) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               remote
                                   ? "COrluneAsioTCPSocket::GetIPAddress - failed to retrive socket remote endpoint."
                                   : "COrluneAsioTCPSocket::GetIPAddress - failed to retrive socket local endpoint.");
            return 0;
        }
        return orlune::GetIPAddress(endpoint.address());
    });
}

bool COrluneAsioTCPSocket::WatchPeer(std::uint32_t seconds) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!m_bDescriptorOpen) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::WatchPeer - socket is closed.");
            return false;
        }
        if (seconds == 0) {
            return true;
        }
        const int idle = static_cast<int>(std::min(seconds, kMaxPeerSeconds));
        boost::system::error_code error;
        m_socket.set_option(boost::asio::socket_base::keep_alive(true), error);
        if (!error) {
            m_socket.set_option(CIntegerOption<IPPROTO_TCP, TCP_KEEPIDLE>(idle), error);
        }
        if (!error) {
            m_socket.set_option(CIntegerOption<IPPROTO_TCP, TCP_KEEPINTVL>(std::max(1, idle / kPeerProbes)), error);
        }
        if (!error) {
            m_socket.set_option(CIntegerOption<IPPROTO_TCP, TCP_KEEPCNT>(kPeerProbes), error);
        }
        if (!error) {
            // Milliseconds; without it unacknowledged data is retried for
            // a quarter of an hour before the connection gives up.
            m_socket.set_option(CIntegerOption<IPPROTO_TCP, TCP_USER_TIMEOUT>(kUnacknowledgedPeriods * idle * 1000),
                                error);
        }
        if (error) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneAsioTCPSocket::WatchPeer - failed with: " + AsioErrorDetails(error));
            return false;
        }
        return true;
    });
}

void COrluneAsioTCPSocket::RememberAddresses() {
    m_nRemoteAddress = 0;
    m_nLocalAddress = 0;
    boost::system::error_code error;
    const auto remote = m_socket.remote_endpoint(error);
    if (!error && remote.address().is_v4()) {
        m_nRemoteAddress = orlune::GetIPAddress(remote.address());
    }
    error.clear();
    const auto local = m_socket.local_endpoint(error);
    if (!error && local.address().is_v4()) {
        m_nLocalAddress = orlune::GetIPAddress(local.address());
    }
}

// ---------------------------------------------------------------- reading

bool COrluneAsioTCPSocket::StartReading() {
    // A new connection starts at a message boundary.
    m_readBuffer.Clear();
    m_read.m_vecMessage.clear();
    m_read.m_nInPlace = 0;
    Unwatch(m_readDeadline);
    m_read.m_bWatched = false;
    SinkHold hold;
    if (!Receive(hold)) {
        return false;
    }
    if (Frame(hold)) {
        ReadMore(hold);
    }
    return true;
}

const std::shared_ptr<IOrluneSocketEvents>& COrluneAsioTCPSocket::Sink(SinkHold& hold) const {
    FollowSocketNotify(hold.m_spSink, hold.m_nVersion);
    return hold.m_spSink;
}

bool COrluneAsioTCPSocket::Receive(SinkHold& hold) {
    if (!IsOpen()) {
        // The sink may close the connection as it takes a message (a peer
        // that said goodbye): the reading then ends with the close, as a
        // read that a close cuts does.
        if (!IsCloseState()) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::Receive - socket is closed.");
        }
        return false;
    }
    // The message before was delivered and let go of.
    m_read.m_vecMessage.clear();
    m_read.m_nInPlace = 0;
    const auto& sink = Sink(hold);
    m_read.m_bViews = sink && sink->TakesViews();
    const std::uint32_t needed = OnReceiveCompletion(boost::system::error_code(), hold);
    if (needed == 0) {
        // Nothing to wait for: a read would complete at once, forever.
        ORLUNE_LOG_LIMITED(orlune::eInfo,
                           "COrluneAsioTCPSocket::Receive - no bytes requested for the next message; reading stops.");
        return false;
    }
    if (needed > kReadBufferSize) {
        OnFramingError(needed);
        return false;
    }
    m_read.m_nNeeded = needed;
    m_read.m_nTimeout = GetTimeout();
    if (m_read.m_nTimeout != 0) {
        // The message's time-out runs from here; its timer is only set up
        // once the message has to wait for a read.
        m_read.m_started = std::chrono::steady_clock::now();
    }
    return true;
}

bool COrluneAsioTCPSocket::Frame(SinkHold& hold) {
    // Bytes framed in place stay in the buffer until their message is
    // delivered; only those behind them are new.
    while (m_readBuffer.Available() > m_read.m_nInPlace) {
        if (m_read.m_bViews) {
            m_read.m_nInPlace += static_cast<std::uint32_t>(
                std::min<std::size_t>(m_read.m_nNeeded, m_readBuffer.Available() - m_read.m_nInPlace));
        } else {
            m_readBuffer.TakeInto(m_read.m_vecMessage, m_read.m_nNeeded);
        }
        const std::uint32_t received = Received();
        const std::uint32_t needed = OnReceiveCompletion(boost::system::error_code(), hold);
        if (needed == 0) {
            if (!OnReceive(boost::system::error_code(), hold)) {
                return false;
            }
            continue;
        }
        if (needed > kReadBufferSize - received) {
            OnFramingError(needed);
            return false;
        }
        m_read.m_nNeeded = needed;
    }
    return true;
}

void COrluneAsioTCPSocket::ReadMore(SinkHold& hold) {
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    if (!IsOpen()) {
        // Closed (or reconnected) between two chunks: the message ends here.
        lock.unlock();
        OnReceive(boost::system::error_code(), hold);
        return;
    }
    if (!m_read.m_bWatched && m_read.m_nTimeout != 0) {
        Watch(&COrluneAsioTCPSocket::m_readDeadline, m_read.m_started + std::chrono::seconds(m_read.m_nTimeout),
              &COrluneAsioTCPSocket::OnReceiveTimedOut);
        m_read.m_bWatched = true;
    }
    // A large message is read in large pieces; after one, room is made for
    // a few more like it, so that large messages sent back to back take a
    // read between several of them rather than one each.
    const std::size_t ahead = std::max<std::size_t>(m_read.m_nNeeded, m_read.m_nLastSize * kLargeReadsAhead);
    if (m_read.m_bViews) {
        // The message being framed stays whole in one piece of the buffer.
        m_readBuffer.MakeRoom(std::size_t{m_read.m_nInPlace} + m_read.m_nNeeded, ahead);
    } else {
        m_readBuffer.Reserve(ahead);
    }
    m_nReads.fetch_add(1, std::memory_order_relaxed);
    m_socket.async_read_some(
        boost::asio::buffer(m_readBuffer.FreeSpace(), m_readBuffer.FreeSize()),
        MakeChunkCompletion([self = shared_from_this()](const boost::system::error_code& error, std::size_t count) {
            self->OnRead(error, count);
        }));
}

void COrluneAsioTCPSocket::OnRead(const boost::system::error_code& error, std::size_t bytes) {
    ORLUNE_GUARDED_VOID([&] {
        SinkHold hold;
        if (error || bytes == 0) {
            const boost::system::error_code failure = error ? error : boost::asio::error::eof;
            OnReceiveCompletion(failure, hold);
            OnReceive(failure, hold);
            return;
        }
        m_readBuffer.Commit(bytes);
        if (Frame(hold)) {
            ReadMore(hold);
        }
    });
}

std::uint32_t COrluneAsioTCPSocket::OnReceiveCompletion(const boost::system::error_code& error, SinkHold& hold) {
    if (IsCloseState()) {
        return 0;
    }
    if (error) {
        HandleNetworkError(orlune::eReceiveCompletion, error);
        return 0;
    }
    const auto& sink = Sink(hold);
    if (!sink) {
        return 0;
    }
    if (m_read.m_bViews) {
        return sink->OnReceiveCompletionView(std::span<const std::uint8_t>(m_readBuffer.Data(), m_read.m_nInPlace));
    }
    return sink->OnReceiveCompletion(static_cast<std::uint32_t>(m_read.m_vecMessage.size()), m_read.m_vecMessage);
}

std::uint32_t COrluneAsioTCPSocket::Received() const {
    return m_read.m_bViews ? m_read.m_nInPlace : static_cast<std::uint32_t>(m_read.m_vecMessage.size());
}

bool COrluneAsioTCPSocket::OnReceive(const boost::system::error_code& error, SinkHold& hold) {
    Unwatch(m_readDeadline);
    m_read.m_bWatched = false;
    if (IsCloseState()) {
        return false;
    }
    if (error) {
        HandleNetworkError(orlune::eReceive, error);
        return false;
    }
    if (!IsOpen()) {
        // The owner may have closed the socket just after the check above;
        // a read that its close ends is not reported.
        if (!IsCloseState()) {
            HandleNetworkError(orlune::eReceive, boost::system::error_code());
        }
        return false;
    }
    m_read.m_nLastSize = Received();
    if (!hold.m_spSocket) {
        hold.m_spSocket = shared_from_this();
    }
    const auto& sink = Sink(hold);
    if (m_read.m_bViews) {
        if (sink) {
            sink->OnDataReceivedView(std::span<const std::uint8_t>(m_readBuffer.Data(), m_read.m_nInPlace),
                                     hold.m_spSocket);
        }
        m_readBuffer.Consume(m_read.m_nInPlace);
        m_read.m_nInPlace = 0;
    } else if (sink) {
        sink->OnDataReceived(static_cast<std::uint32_t>(m_read.m_vecMessage.size()), m_read.m_vecMessage,
                             hold.m_spSocket);
    }
    return Receive(hold);
}

void COrluneAsioTCPSocket::OnFramingError(std::uint32_t needed) {
    // A stated size below the header or beyond the limit: delivering a cut
    // message, or reading on from inside it, would lose the message
    // boundaries for good.
    Unwatch(m_readDeadline);
    m_read.m_bWatched = false;
    const std::uint32_t received = Received();
    m_readBuffer.Clear();
    m_read.m_nInPlace = 0;
    ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::OnReceive - message does not fit the read buffer: " +
                                             std::to_string(needed) + " more bytes requested after " +
                                             std::to_string(received) + "; reading stops.");
    HandleNetworkError(orlune::eReceive, boost::system::error_code(EMSGSIZE, boost::system::system_category()));
}

void COrluneAsioTCPSocket::OnReceiveTimedOut(const boost::system::error_code& error) {
    ORLUNE_GUARDED_VOID([&] {
        if (!error) {
            HandleNetworkError(orlune::eReceiveTimedOut, boost::system::error_code());
        } else if (!IsSystemError(error, ECANCELED)) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneAsioTCPSocket::OnReceiveTimedOut - called with error: " +
                                                   AsioErrorDetails(error));
        }
    });
}

// ---------------------------------------------------------------- writing

bool COrluneAsioTCPSocket::Send(const std::shared_ptr<COrluneBaseStorage>& storage) {
    return ORLUNE_GUARDED(false, [&] {
        if (!IsOpen()) {
            if (IsPeerCloseExpected()) {
                // This side was saying goodbye and the peer closed first.
                ORLUNE_LOG_LIMITED(orlune::eInfo,
                                   "COrluneAsioTCPSocket::Send - socket is closed; the peer ended the "
                                   "connection as expected, the send is dropped.");
            } else {
                ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::Send - socket is closed.");
            }
            return false;
        }
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        if (!storage || !COrluneTCPSendQueue::GetStorageBytes(*storage, data, size)) {
            orlune::LogWarning("COrluneAsioTCPSocket::Send - invalid storage.");
            return false;
        }
        bool startWrite = false;
        std::uint64_t queued = 0;
        // A storage that cannot tell what it keeps counts what it sends.
        const std::uint32_t held = std::max(storage->GetHeldBytesCount(), size) + COrluneTCPSendQueue::kEntryBytes;
        switch (Deque_PushBack(SendEntry{storage, GetTimeout(), held}, startWrite, queued)) {
            case QueueResult::eQueued:
                break;
            case QueueResult::eOverLimit:
                OnQueueOverLimit(queued, held, false);
                return false;
            case QueueResult::eOverBudget:
                OnQueueOverLimit(queued, held, true);
                return false;
            case QueueResult::eFailed:
                ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::Send - an earlier write failed.");
                return false;
        }
        // A write in flight takes the new entry up when it is done; only an
        // idle queue needs a write started. Never written here: the sender
        // may hold locks a sink needs. Sent from an I/O worker (a sink
        // answering), the write waits for the worker's current handler
        // instead of waking another worker for it; from any other thread
        // this is an ordinary post.
        if (startWrite) {
            boost::asio::defer(
                m_strand, [self = shared_from_this()] { ORLUNE_GUARDED_VOID([&] { self->Write(WriteState()); }); });
        }
        return true;
    });
}

void COrluneAsioTCPSocket::Write(WriteState state, bool continuing) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!IsOpen()) {
        // No write is in flight here, so nothing would ever take the entries.
        const std::size_t dropped = m_sendQueue.GetQueuedCount();
        Deque_Clear(false);
        if (IsCloseState()) {
            // The owner closed the connection after its last sends, which a
            // close does not wait for.
            if (dropped != 0) {
                ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneAsioTCPSocket::Write - the connection was closed with " +
                                                      std::to_string(dropped) +
                                                      " sends not written; they are dropped.");
            }
        } else {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::Write - socket is closed.");
        }
        return;
    }
    if (!Deque_GetBatch(state.m_batch)) {
        // Everything queued is with the system: nothing waits to be written.
        Unwatch(m_sendDeadline);
        return;
    }
    for (const auto& entry : state.m_batch.m_vecEntries) {
        m_sendWatch.Add(entry.m_nSize, entry.m_nTimeout);
    }
    if (!continuing) {
        // A new chain: the oldest send the peer has not taken is timed from
        // here, whether or not an earlier chain timed it.
        m_sendWatch.Restart();
    }
    FollowAcknowledged();
    WriteChunk(std::move(state));
}

void COrluneAsioTCPSocket::WriteChunk(WriteState state) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    state.m_batch.Gather();
    // The sequence points into the batch's own vector, whose storage moves
    // along with the state into the completion.
    const std::span<const boost::asio::const_buffer> buffers(state.m_batch.m_vecGather);
    m_socket.async_write_some(
        buffers, MakeChunkCompletion([self = shared_from_this(), state = std::move(state)](
                                         const boost::system::error_code& error, std::size_t written) mutable {
            self->OnWriteChunk(std::move(state), error, written);
        }));
}

void COrluneAsioTCPSocket::OnWriteChunk(WriteState state, const boost::system::error_code& error, std::size_t bytes) {
    ORLUNE_GUARDED_VOID([&] {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            m_nWritten += error ? 0 : bytes;
            if (!error && IsOpen()) {
                // Room came free because the peer acknowledged bytes: the
                // moment to see which sends it took.
                FollowAcknowledged();
            }
        }
        if (error) {
            OnSendFailed(error, state);
            return;
        }
        auto& batch = state.m_batch;
        auto& entries = batch.m_vecEntries;
        const std::size_t started = batch.m_nDone;
        const std::size_t finished = batch.Advance(bytes);
        // The storages written whole count no more from here, each still
        // before its OnDataSent; given back at once, so that a queue sharing
        // a budget takes the budget's lock once per chunk, not per storage.
        std::uint64_t written = 0;
        for (std::size_t i = started; i < finished; ++i) {
            written += std::exchange(entries[i].m_nHeld, 0);
        }
        Deque_Release(written);
        SinkHold hold;
        while (batch.m_nDone < finished) {
            if (!IsOpen()) {
                Unwatch(m_sendDeadline);
                // Already reported when the connection failed before. A
                // batch the system took whole before the owner's close was
                // not cut by it: the completion only ran late (the peer may
                // have answered it, and the owner closed on that answer),
                // and the owner let go of the connection, so nothing failed.
                const bool cut = !IsCloseState() || finished != entries.size();
                const bool report = cut && !m_sendQueue.HasFailed();
                Deque_Clear(false);
                ReportSendFailure(boost::system::error_code(), state, report);
                return;
            }
            auto& entry = entries[batch.m_nDone++];
            // A storage counts until its OnDataSent (given back above), so
            // that a sink may send the next one from there; then the socket
            // lets go of it.
            if (const auto& sink = Sink(hold)) {
                sink->OnDataSent(entry.m_nWritten, entry.m_spStorage);
            }
            entry.m_spStorage.reset();
        }
        if (!batch.IsDone()) {
            std::unique_lock<std::recursive_mutex> lock(m_lock);
            if (!IsOpen()) {
                lock.unlock();
                OnSendFailed(boost::asio::error::operation_aborted, state);
                return;
            }
            WriteChunk(std::move(state));
            return;
        }
        ReleaseWrite(state);
        hold = SinkHold();
        // Takes up what was queued meanwhile, or ends the chain; the next
        // Send then starts a new one. The next batch fills the room this
        // one's lists and coalesced bytes took.
        Write(std::move(state), true);
    });
}

void COrluneAsioTCPSocket::OnSendFailed(const boost::system::error_code& error, WriteState& state) {
    Unwatch(m_sendDeadline);
    // Refused before the report, so that a sink sending from inside it
    // already gets false. After our own close the system may answer with a
    // broken pipe instead; the owner cut the write either way. A
    // connection that failed before (its queue over the bound) was
    // reported then: this is the owner's close of it.
    const bool first = Deque_Clear(true);
    ReportSendFailure(IsCloseState() ? boost::system::error_code(boost::asio::error::operation_aborted) : error, state,
                      first);
}

void COrluneAsioTCPSocket::ReportSendFailure(const boost::system::error_code& error, WriteState& state, bool report) {
    // The write is over; the socket lets go of its storages before the owner
    // hears of it.
    ReleaseWrite(state);
    if (!report) {
        return;
    }
    boost::asio::post(m_strand, [self = shared_from_this(), error] {
        ORLUNE_GUARDED_VOID([&] { self->HandleNetworkError(orlune::eSend, error); });
    });
}

void COrluneAsioTCPSocket::ReleaseWrite(WriteState& state) {
    m_sendQueue.Release(state.m_batch);
}

void COrluneAsioTCPSocket::OnQueueOverLimit(std::uint64_t queued, std::uint32_t refused, bool budget) {
    // The refusal failed the connection: this is its only report.
    Deque_Clear(true);
    // On the strand, where the socket lock may be taken for the addresses:
    // the sending thread may hold a lock that a sink under it needs.
    boost::asio::post(m_strand, [self = shared_from_this(), queued, refused, budget] {
        ORLUNE_GUARDED_VOID([&] {
            const auto* shared = self->m_sendQueue.GetBudget();
            const std::string bound = budget && shared
                                          ? "what the sends of every connection may hold (" +
                                                std::to_string(shared->GetShare()) + " bytes to one address, " +
                                                std::to_string(shared->GetBudget()) + " in all)"
                                          : "the bound of " + std::to_string(self->GetMaxQueuedBytes());
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneAsioTCPSocket::Send - " + self->GetSocketInfo() + ": " + std::to_string(queued) +
                                   " bytes of sends wait for a peer that "
                                   "takes them no faster, and " +
                                   std::to_string(refused) + " more would pass " + bound + "; the connection fails.");
            self->HandleNetworkError(orlune::eSend,
                                     boost::system::error_code(ENOBUFS, boost::system::system_category()));
        });
    });
}

void COrluneAsioTCPSocket::OnSendTimedOut(const boost::system::error_code& error) {
    ORLUNE_GUARDED_VOID([&] {
        if (error) {
            if (!IsSystemError(error, ECANCELED)) {
                ORLUNE_LOG_LIMITED(orlune::eError,
                                   "COrluneAsioTCPSocket::OnSendTimedOut - called with: " + AsioErrorDetails(error));
            }
            return;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // The writer may not have heard from the system for a while: the
            // send timed may be with the peer already, and the one after it
            // is then timed from here.
            if (IsOpen() && FollowAcknowledged()) {
                return;
            }
        }
        HandleNetworkError(orlune::eSendTimedOut, boost::system::error_code());
    });
}

bool COrluneAsioTCPSocket::FollowAcknowledged() {
    std::uint64_t acked = 0;
    if (GetAcknowledged(acked)) {
        m_sendWatch.Acknowledge(acked);
    }
    std::uint32_t seconds = 0;
    if (m_sendWatch.NextToTime(seconds)) {
        WatchSend(seconds);
        return true;
    }
    if (m_sendWatch.IsEmpty()) {
        Unwatch(m_sendDeadline);
        return true;
    }
    return false;
}

bool COrluneAsioTCPSocket::GetAcknowledged(std::uint64_t& acked) {
    const std::optional<std::uint64_t> now = ReadAcknowledged();
    if (now && m_nAckedAtStart && *now >= *m_nAckedAtStart) {
        acked = *now - *m_nAckedAtStart;
        return true;
    }
    // A system that does not tell: what it took in counts as taken, as the
    // writer sees it.
    acked = m_nWritten;
    return false;
}

std::optional<std::uint64_t> COrluneAsioTCPSocket::ReadAcknowledged() {
    if (!m_socket.is_open()) {
        return std::nullopt;
    }
    CTcpInfoWithAcknowledged info{};
    socklen_t size = sizeof info;
    if (::getsockopt(m_socket.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || size < sizeof info) {
        return std::nullopt;
    }
    return info.m_nBytesAcked;
}

bool COrluneAsioTCPSocket::SendSync(const std::shared_ptr<COrluneBaseStorage>& storage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (!IsOpen()) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneAsioTCPSocket::SendSync - socket is closed.");
            return false;
        }
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        if (!storage || !COrluneTCPSendQueue::GetStorageBytes(*storage, data, size)) {
            orlune::LogWarning("COrluneAsioTCPSocket::SendSync - invalid storage.");
            return false;
        }
        boost::system::error_code error;
        boost::asio::write(m_socket, boost::asio::buffer(data, size), error);
        if (!error) {
            return true;
        }
        if (IsSystemError(error, ECANCELED)) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneAsioTCPSocket::SendSync - getting operation_aborted, socket operations were "
                               "cancelled/aborted.");
            return false;
        }
        ORLUNE_LOG_LIMITED(orlune::eError, "COrluneAsioTCPSocket::SendSync - failed with: " + AsioErrorDetails(error));
        HandleNetworkError(orlune::eSend, error);
        return false;
    });
}

// ---------------------------------------------------------------- queue

bool COrluneAsioTCPSocket::LimitQueuedBytes(std::uint64_t bytes) {
    m_sendQueue.Limit(bytes);
    return true;
}

bool COrluneAsioTCPSocket::ShareQueuedBytes(const std::shared_ptr<COrluneQueuedBytesBudget>& budget) {
    std::uint32_t address = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        address = m_nRemoteAddress;
    }
    return m_sendQueue.ShareBudget(budget, address);
}

std::uint64_t COrluneAsioTCPSocket::GetMaxQueuedBytes() const {
    return m_sendQueue.GetLimit();
}

std::uint64_t COrluneAsioTCPSocket::GetQueuedBytes() const {
    return m_sendQueue.GetQueuedBytes();
}

bool COrluneAsioTCPSocket::SetSendBufferForTests(int bytes) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    boost::system::error_code error;
    m_socket.set_option(boost::asio::socket_base::send_buffer_size(bytes), error);
    return !error;
}

// ---------------------------------------------------------------- helpers

void COrluneAsioTCPSocket::WatchSend(std::uint32_t seconds) {
    if (seconds == 0) {
        Unwatch(m_sendDeadline);
        return;
    }
    Watch(&COrluneAsioTCPSocket::m_sendDeadline, Timer::clock_type::now() + std::chrono::seconds(seconds),
          &COrluneAsioTCPSocket::OnSendTimedOut);
}

void COrluneAsioTCPSocket::Watch(Deadline COrluneAsioTCPSocket::*which, Timer::time_point due, Expired expired) {
    Deadline& deadline = this->*which;
    // A tick past the clock's start, so that 0 keeps meaning none.
    const Ticks ticks = std::max<Ticks>(1, due.time_since_epoch().count());
    deadline.m_nDue.store(ticks);
    // A wait that ends by then looks at the new due time as it ends. Either
    // this sees the wait that the expiry clears, or the expiry sees this due
    // time (both are sequentially consistent).
    const Ticks armed = deadline.m_nArmed.load();
    if (armed != 0 && armed <= ticks) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Arm(which, expired);
}

void COrluneAsioTCPSocket::Arm(Deadline COrluneAsioTCPSocket::*which, Expired expired) {
    Deadline& deadline = this->*which;
    const Ticks due = deadline.m_nDue.load();
    const Ticks armed = deadline.m_nArmed.load();
    if (due == 0 || (armed != 0 && armed <= due)) {
        return;
    }
    // Ends a later wait, whose completion then finds itself stale.
    deadline.m_timer.expires_at(Timer::time_point(Timer::duration(due)));
    deadline.m_nArmed.store(due);
    // Held weakly: a connection let go of by its owner goes at once, not
    // when its time-out would have fallen due.
    deadline.m_timer.async_wait([weak = weak_from_this(), which, expired](const boost::system::error_code& error) {
        if (const auto self = weak.lock()) {
            self->OnDeadline(which, expired, error);
        }
    });
}

void COrluneAsioTCPSocket::OnDeadline(Deadline COrluneAsioTCPSocket::*which, Expired expired,
                                      const boost::system::error_code& error) {
    ORLUNE_GUARDED_VOID([&] {
        if (error) {
            // A wait ended early (by a closer due time or the close) is
            // not reported; other failures are logged by the handler.
            ((*this).*expired)(error);
            return;
        }
        Deadline& deadline = this->*which;
        bool due = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            const auto now = Timer::clock_type::now();
            if (deadline.m_timer.expiry() > now) {
                // A newer wait is under way.
                return;
            }
            deadline.m_nArmed.store(0);
            Ticks ticks = deadline.m_nDue.load();
            if (ticks != 0 && ticks <= now.time_since_epoch().count()) {
                // Cleared only if the chain has not moved it meanwhile.
                due = deadline.m_nDue.compare_exchange_strong(ticks, 0);
            }
            // Moved further, or moved while this looked: wait again.
            Arm(which, expired);
        }
        if (due) {
            ((*this).*expired)(boost::system::error_code());
        }
    });
}

void COrluneAsioTCPSocket::StopWatching(Deadline& deadline) {
    deadline.m_nDue.store(0);
    deadline.m_nArmed.store(0);
    try {
        deadline.m_timer.cancel();
    } catch (const boost::system::system_error& failure) {
        orlune::LogError("COrluneAsioTCPSocket::StopWatching - failed with: " + AsioErrorDetails(failure.code()));
    }
}

void COrluneAsioTCPSocket::HandleNetworkError(orlune::NetworkErrorCategory category,
                                              const boost::system::error_code& error) {
    std::string text;
    const orlune::ErrorCode code = orlune::GetErrorInfo(error, text);
    COrluneBaseSocket::HandleNetworkError(category, GetSocketInfo(), code, text);
}

std::string COrluneAsioTCPSocket::GetSocketInfo() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::string details;
    boost::system::error_code error;
    const auto local = m_socket.local_endpoint(error);
    if (!error) {
        details = "local address " + orlune::GetStringAddress(local.address(), local.port());
    }
    error.clear();
    const auto remote = m_socket.remote_endpoint(error);
    if (!error) {
        if (!details.empty()) {
            details += " - ";
        }
        details += "remote address " + orlune::GetStringAddress(remote.address(), remote.port());
    }
    if (details.empty()) {
        return "TCP socket";
    }
    return "TCP socket [" + details + "]";
}
