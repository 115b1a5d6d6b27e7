#include "OrluneBaseSocket.h"

#include <array>

#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneSocketEvents.h"

namespace orlune {

std::string to_string(ErrorCode code) {
    static constexpr std::array<const char*, 47> kNames = {
        "eUnknown",
        "eSuccess",
        "eAccessDenied",
        "eAddressFamilyNotSupported",
        "eAddressInUse",
        "eAlreadyConnected",
        "eAlreadyStarted",
        "eBrokenPipe",
        "eConnectionAborted",
        "eConnectionRefused",
        "eConnectionReset",
        "eBadDescriptor",
        "eFault",
        "eHostUnreachable",
        "eInProgress",
        "eInterrupted",
        "eInvalidArgument",
        "eMessageSize",
        "eNameTooLong",
        "eNetworkDown",
        "eNetworkReset",
        "eNetworkUnreachable",
        "eNoDescriptors",
        "eNoBufferSpace",
        "eNoMemory",
        "eNoPermission",
        "eNoProtocolOption",
        "eNoSuchDevice",
        "eNotConnected",
        "eNotSocket",
        "eOperationAborted",
        "eOperationNotSupported",
        "eShutDown",
        "eTimedOut",
        "eTryAgain",
        "eWouldBlock",
        "eHostNotFound",
        "eHostNotFoundTryAgain",
        "eNoData",
        "eNoRecovery",
        "eServiceNotFound",
        "eSocketTypeNotSupported",
        "eAlreadyOpen",
        "eEOF",
        "eNotFound",
        "eFDSetFailure",
        "eLocalConnectionAborted",
    };
    const std::int64_t index = static_cast<std::int64_t>(code) + 1;
    if (index < 0 || index >= static_cast<std::int64_t>(kNames.size())) {
        return "ErrorCode::Unknown";
    }
    return std::string("ErrorCode::") + kNames[static_cast<std::size_t>(index)];
}

std::string to_string(NetworkErrorCategory category) {
    static constexpr std::array<const char*, 9> kNames = {
        "eSend",  "eReceive", "eReceiveCompletion", "eConnect",      "eOpen",
        "eClose", "eBind",    "eReceiveTimedOut",   "eSendTimedOut",
    };
    const unsigned value = static_cast<unsigned>(category);
    if (value < 1 || value > kNames.size()) {
        return "NetworkErrorCategory::Unknown";
    }
    return std::string("NetworkErrorCategory::") + kNames[value - 1];
}

}  // namespace orlune

bool COrluneBaseSocket::Connect(std::uint32_t, std::uint16_t) {
    return false;
}
bool COrluneBaseSocket::Listen(std::uint16_t) {
    return false;
}
bool COrluneBaseSocket::Close() {
    return false;
}
bool COrluneBaseSocket::IsOpen() const {
    return false;
}
bool COrluneBaseSocket::Send(const std::shared_ptr<COrluneBaseStorage>&) {
    return false;
}
bool COrluneBaseSocket::SendSync(const std::shared_ptr<COrluneBaseStorage>&) {
    return false;
}
bool COrluneBaseSocket::SendTo(const std::shared_ptr<COrluneBaseStorage>&, std::uint32_t) {
    return false;
}
bool COrluneBaseSocket::StartTimer(std::uint16_t) {
    return false;
}
std::uint32_t COrluneBaseSocket::GetIPAddress(bool) const {
    return 0;
}
bool COrluneBaseSocket::WatchPeer(std::uint32_t) {
    return false;
}
bool COrluneBaseSocket::LimitQueuedBytes(std::uint64_t) {
    return false;
}

bool COrluneBaseSocket::ShareQueuedBytes(const std::shared_ptr<COrluneQueuedBytesBudget>&) {
    return false;
}

bool COrluneBaseSocket::AdviseListener(const std::shared_ptr<IOrluneSocketEvents>& sink) {
    std::lock_guard<std::mutex> lock(m_sinkLock);
    m_spEvents = sink;
    m_nSinkVersion.fetch_add(1, std::memory_order_release);
    return true;
}

std::shared_ptr<IOrluneSocketEvents> COrluneBaseSocket::GetSocketNotify() const {
    std::lock_guard<std::mutex> lock(m_sinkLock);
    return m_spEvents.lock();
}

bool COrluneBaseSocket::FollowSocketNotify(std::shared_ptr<IOrluneSocketEvents>& sink, std::uint64_t& version) const {
    if (m_nSinkVersion.load(std::memory_order_acquire) == version) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_sinkLock);
    version = m_nSinkVersion.load(std::memory_order_relaxed);
    sink = m_spEvents.lock();
    return true;
}

void COrluneBaseSocket::SetTimeout(std::uint32_t seconds) {
    m_nTimeout.exchange(seconds);
}

std::uint32_t COrluneBaseSocket::GetTimeout() const {
    return m_nTimeout.load();
}

COrluneBaseSocket::SocketState COrluneBaseSocket::GetSocketState() const {
    return static_cast<SocketState>(m_eState.load());
}

bool COrluneBaseSocket::IsCloseState() const {
    const std::int32_t state = m_eState.load();
    return state == eClosing || state == eClosed;
}

void COrluneBaseSocket::ExpectPeerClose() {
    m_bPeerCloseExpected = true;
}

bool COrluneBaseSocket::IsPeerCloseExpected() const {
    return m_bPeerCloseExpected;
}

void COrluneBaseSocket::SetSocketState(SocketState state) {
    m_eState.exchange(state);
}

bool COrluneBaseSocket::ChangeSocketState(SocketState expected, SocketState desired) {
    std::int32_t current = expected;
    return m_eState.compare_exchange_strong(current, desired);
}

const char* COrluneBaseSocket::GetStateText(std::int32_t state) {
    switch (state) {
        case eOpen:
            return "eOpen";
        case eConnecting:
            return "eConnecting";
        case eConnected:
            return "eConnected";
        case eClosing:
            return "eClosing";
        case eClosed:
            return "eClosed";
        default:
            return "Unknown";
    }
}

void COrluneBaseSocket::HandleNetworkError(orlune::NetworkErrorCategory category, const std::string& description,
                                           orlune::ErrorCode code, const std::string& text) {
    ORLUNE_GUARDED_VOID([&] {
        const std::string categoryText = orlune::to_string(category);
        const std::string codeText = orlune::to_string(code);
        const std::string prefix = "COrluneBaseSocket::HandleNetworkError on " + description;

        auto sink = GetSocketNotify();
        if (!sink) {
            const auto eState = static_cast<SocketState>(m_eState.load());
            const std::string line = prefix + " socket state [" + GetStateText(eState) +
                                     "] get invalid events handler for " + categoryText + " and " + codeText + " [" +
                                     text + "].";
            // A socket being closed has been let go by its owner: the end
            // of its last read is the close itself, not a failure; so is the
            // cancellation of what was pending when it closed, and the
            // sends it still held, dropped by the close. Once closed, its
            // last read may still end with the peer's own close: an
            // ordinary end as well.
            const bool readEnded = (category == orlune::eReceiveCompletion || category == orlune::eReceive) &&
                                   (code == orlune::eEOF || code == orlune::eConnectionReset);
            // Closing a socket whose connect is still unanswered resets that
            // connect, which then ends as reset rather than aborted.
            const bool connectCut = category == orlune::eConnect && code == orlune::eConnectionReset;
            if (eState == eClosing || (eState == eClosed && (code == orlune::eOperationAborted ||
                                                             category == orlune::eSend || readEnded || connectCut))) {
                ORLUNE_LOG_LIMITED(orlune::eInfo, line);
            } else {
                ORLUNE_LOG_LIMITED(orlune::eError, line);
            }
            return;
        }
        const bool handled = sink->OnNetworkError(category, code, text);
        const std::string line = prefix + " socket state [" + GetStateText(m_eState.load()) + "] for " + categoryText +
                                 " and " + codeText + " [" + text + "].";
        if (handled) {
            ORLUNE_LOG_LIMITED(orlune::eInfo, line);
        } else {
            ORLUNE_LOG_LIMITED(orlune::eError, line);
        }
    });
}
