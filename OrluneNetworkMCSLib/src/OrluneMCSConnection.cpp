#include "OrluneMCSConnection.h"

#include <string>

#include "OrluneBaseSocket.h"
#include "OrluneBaseStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMCSConnectionEvents.h"
#include "OrluneMCSMessageRoles.h"
#include "OrluneMCSUtils.h"
#include "OrluneMessageFactory.h"
#include "OrluneNetworkMCSLimits.h"
#include "OrluneQueuedBytesBudget.h"
#include "OrluneReadOnlyMemStorage.h"

namespace {

// A view that is only read from never grows.
constexpr std::uint32_t kPeekStep = 16;

}  // namespace

COrluneMCSConnection::COrluneMCSConnection(const std::shared_ptr<IOrluneMCSConnectionEvents>& events,
                                           const std::shared_ptr<COrluneBaseSocket>& socket, bool topProvider)
    : m_bTopProvider(topProvider), m_wpEvents(events), m_spSocket(socket) {
    if (socket) {
        socket->LimitQueuedBytes(orlune::limits::kMcsLinkQueuedBytes);
        // The top holds links of many hosts; a lower node holds its one.
        if (topProvider) {
            socket->ShareQueuedBytes(GetLinksBudget());
        }
    }
}

const std::shared_ptr<COrluneQueuedBytesBudget>& COrluneMCSConnection::GetLinksBudget() {
    static const auto budget = std::make_shared<COrluneQueuedBytesBudget>(orlune::limits::kMcsLinksQueuedBytes,
                                                                          orlune::limits::kMcsAddressQueuedBytes);
    return budget;
}

COrluneMCSConnection::~COrluneMCSConnection() = default;

void COrluneMCSConnection::OnConnect(bool& /*startReceive*/) {
    ORLUNE_GUARDED_VOID([&] {
        // The flag stays as the socket set it: reading starts on return.
        if (auto sink = m_wpEvents.lock()) {
            sink->OnConnectedEvent(shared_from_this());
        }
    });
}

std::uint32_t COrluneMCSConnection::OnReceiveCompletion(std::uint32_t bytesSoFar,
                                                        const std::vector<std::uint8_t>& buffer) {
    return COrluneMCSUtils::GetCompletionCondition(bytesSoFar, buffer);
}

std::uint32_t COrluneMCSConnection::OnReceiveCompletionView(std::span<const std::uint8_t> bytesSoFar) {
    return COrluneMCSUtils::GetCompletionCondition(static_cast<std::uint32_t>(bytesSoFar.size()), bytesSoFar);
}

bool COrluneMCSConnection::OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                          const std::shared_ptr<COrluneBaseSocket>& /*socket*/) {
    return Deliver(bytes, buffer);
}

bool COrluneMCSConnection::OnDataReceivedView(std::span<const std::uint8_t> message,
                                              const std::shared_ptr<COrluneBaseSocket>& /*socket*/) {
    return Deliver(static_cast<std::uint32_t>(message.size()), message);
}

bool COrluneMCSConnection::Deliver(std::uint32_t bytes, std::span<const std::uint8_t> buffer) {
    return ORLUNE_GUARDED(false, [&] {
        auto sink = m_wpEvents.lock();
        if (!sink) {
            return true;
        }
        // A read only ends early on a header that cannot start a frame. The
        // stream offers no way back to a frame boundary, so the link is
        // finished.
        if (!COrluneMCSUtils::IsCompleteFrame(bytes, buffer)) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneMCSConnection::OnDataReceived - invalid frame header, closing the connection.");
            ReportError(orlune::eReceive, orlune::eMessageSize, "invalid frame header");
            Close();
            return true;
        }
        const orlune::MessageType type = COrluneMCSUtils::PeekMessageType(buffer.data(), bytes);
        if (orlune::IsLocalEventType(type)) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneMCSConnection::OnDataReceived - local event type " +
                                                     std::to_string(static_cast<std::uint32_t>(type)) + " from node " +
                                                     std::to_string(m_nNodeId.load()) + " user " +
                                                     std::to_string(m_nUserId.load()) + ", dropped.");
            return true;
        }
        std::shared_ptr<COrluneMessageBase> message;
        if (!COrluneMCSUtils::ReceivePacket(bytes, buffer, message)) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMCSConnection::OnDataReceived - failed to read message.");
            return true;
        }
        sink->OnReceivedEvent(shared_from_this(), message);
        return true;
    });
}

bool COrluneMCSConnection::OnDataSent(std::uint32_t /*bytes*/, const std::shared_ptr<COrluneBaseStorage>& storage) {
    return ORLUNE_GUARDED(false, [&] {
        auto sink = m_wpEvents.lock();
        if (!sink) {
            return true;
        }
        orlune::MessageType type = orlune::eUnknownMessage;
        std::uint32_t written = 0;
        if (storage && storage->GetWrittenBytesCount(written)) {
            // The frame may be shared with other links writing it right now:
            // its type is peeked at through a view of its own, never by
            // moving the frame's read position.
            COrluneReadOnlyMemStorage frame(storage->GetAsMemoryBuffer(), written, kPeekStep);
            type = COrluneMessageFactory::GetMessageType(frame);
        }
        sink->OnSentEvent(shared_from_this(), type);
        return true;
    });
}

void COrluneMCSConnection::OnTimer() {}

bool COrluneMCSConnection::OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                          const std::string& text) {
    return ORLUNE_GUARDED(false, [&] {
        // What follows an error is the sink's decision.
        ReportError(category, code, text);
        return true;
    });
}

void COrluneMCSConnection::ReportError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                       const std::string& text) {
    auto event = std::dynamic_pointer_cast<COrluneEventNetworkError>(
        COrluneMessageFactory::CreateMessage(orlune::eEventNetworkError));
    if (!event) {
        orlune::LogError("COrluneMCSConnection::ReportError - cannot create network error event.");
        return;
    }
    event->m_eErrorSource = orlune::eMCSConnection;
    event->m_eErrorCategory = category;
    event->m_nErrorCode = code;
    event->m_strErrorDescription = text;
    event->m_nGeneratorUserId = m_nUserId;
    if (auto sink = m_wpEvents.lock()) {
        sink->OnConnectionErrorEvent(shared_from_this(), event);
    }
}

void COrluneMCSConnection::Close() {
    ORLUNE_GUARDED_VOID([&] {
        std::shared_ptr<COrluneBaseSocket> socket;
        {
            std::lock_guard<std::mutex> lock(m_mutexSocket);
            socket = std::move(m_spSocket);
            m_spSocket.reset();
            m_nDomainId = 0;
            m_nNodeId = 0;
            m_nUserId = 0;
            m_nChannelId = 0;
        }
        if (socket) {
            socket->Close();
        }
    });
}

bool COrluneMCSConnection::IsConnectionActive() const {
    return ORLUNE_GUARDED(false, [&] {
        const auto socket = GetSocket();
        return socket && socket->IsOpen();
    });
}

bool COrluneMCSConnection::IsOpen() const {
    return IsConnectionActive();
}

bool COrluneMCSConnection::Send(const std::shared_ptr<COrluneMessageBase>& message) {
    return ORLUNE_GUARDED(false, [&] {
        auto socket = GetSocket();
        if (!socket || !socket->IsOpen()) {
            return false;
        }
        return COrluneMCSUtils::SendPacket(std::move(socket), message);
    });
}

bool COrluneMCSConnection::SendFrame(const std::shared_ptr<COrluneBaseStorage>& frame) {
    return ORLUNE_GUARDED(false, [&] { return COrluneMCSUtils::SendFrame(GetSocket(), frame); });
}

std::uint32_t COrluneMCSConnection::GetIPAddress(bool remote) const {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        const auto socket = GetSocket();
        if (!socket || !socket->IsOpen()) {
            return 0;
        }
        return socket->GetIPAddress(remote);
    });
}

void COrluneMCSConnection::SetLeaving() {
    m_bLeaving = true;
    // The other end may close the link while the goodbye is on its way.
    if (const auto socket = GetSocket()) {
        socket->ExpectPeerClose();
    }
}

bool COrluneMCSConnection::IsLeaving() const {
    return m_bLeaving;
}

bool COrluneMCSConnection::ClaimCloseReport() {
    return !m_bCloseReported.exchange(true);
}

std::shared_ptr<COrluneBaseSocket> COrluneMCSConnection::GetSocket() const {
    std::lock_guard<std::mutex> lock(m_mutexSocket);
    return m_spSocket;
}
