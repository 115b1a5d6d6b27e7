#include "OrluneTransportObject.h"

#include "IOrluneTransportEvents.h"
#include "OrluneBaseSocket.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageFactory.h"

namespace {

// One serialised message grows its storage in steps of this size.
constexpr std::uint32_t kSendGrowStep = 4096;

}  // namespace

COrluneTransportObject::COrluneTransportObject(const std::shared_ptr<IOrluneTransportEvents>& events,
                                               const std::shared_ptr<COrluneBaseSocket>& socket)
    : m_wpEngine(events), m_spSocket(socket) {}

std::shared_ptr<COrluneBaseSocket> COrluneTransportObject::GetSocket() const {
    std::lock_guard<std::mutex> lock(m_socketLock);
    return m_spSocket;
}

bool COrluneTransportObject::SetSocketTimeout(std::uint32_t seconds) {
    const auto socket = GetSocket();
    if (!socket) {
        return false;
    }
    socket->SetTimeout(seconds);
    return true;
}

bool COrluneTransportObject::HasSocket() const {
    return GetSocket() != nullptr;
}

bool COrluneTransportObject::IsClosedByUs() const {
    std::lock_guard<std::mutex> lock(m_socketLock);
    return m_bClosedByUs;
}

void COrluneTransportObject::Close() {
    ORLUNE_GUARDED_VOID([&] {
        std::shared_ptr<COrluneBaseSocket> socket;
        {
            std::lock_guard<std::mutex> lock(m_socketLock);
            m_bClosedByUs = true;
            socket.swap(m_spSocket);
        }
        // Closed outside the lock: a close may report to this object.
        if (socket) {
            socket->Close();
        }
        m_nMCSId.store(0);
    });
}

bool COrluneTransportObject::SendData(const std::shared_ptr<COrluneMessageBase>& message, bool synchronous) {
    return ORLUNE_GUARDED(false, [&] {
        if (!message) {
            orlune::LogError("COrluneTransportObject::SendData - invalid data.");
            return false;
        }
        const auto socket = GetSocket();
        if (!socket || !socket->IsOpen()) {
            LogNoSocket();
            return false;
        }
        auto storage = std::make_shared<COrluneMemStorage>(kSendGrowStep);
        if (!message->Save(*storage)) {
            orlune::LogError("COrluneTransportObject::SendData - failed to save message.");
            return false;
        }
        return synchronous ? socket->SendSync(storage) : QueueOnSocket(*socket, storage);
    });
}

bool COrluneTransportObject::SendData(const std::shared_ptr<COrluneMemStorage>& storage) {
    return ORLUNE_GUARDED(false, [&] {
        if (!storage) {
            orlune::LogError("COrluneTransportObject::SendData - invalid data.");
            return false;
        }
        const auto socket = GetSocket();
        if (!socket || !socket->IsOpen()) {
            LogNoSocket();
            return false;
        }
        return QueueOnSocket(*socket, storage);
    });
}

void COrluneTransportObject::LogNoSocket() const {
    const bool bClosedByUs = IsClosedByUs();
    // A sender still holding this object when its link was closed on our
    // side (a stop, or the peer's close handled) sends into the normal end.
    if (bClosedByUs) {
        ORLUNE_LOG_LIMITED(orlune::eInfo,
                           "COrluneTransportObject::SendData - the connection was closed; nothing sent.");
    } else {
        ORLUNE_LOG_LIMITED(orlune::eError, "COrluneTransportObject::SendData - invalid socket.");
    }
}

bool COrluneTransportObject::QueueOnSocket(COrluneBaseSocket& socket,
                                           const std::shared_ptr<COrluneMemStorage>& storage) {
    std::uint32_t size = 0;
    storage->GetWrittenBytesCount(size);
    // Counted before the send: its completion may run before Send returns.
    m_nPendingBytes.fetch_add(size);
    if (!socket.Send(storage)) {
        m_nPendingBytes.fetch_sub(size);
        return false;
    }
    return true;
}

void COrluneTransportObject::OnConnect(bool& startReceive) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto engine = m_wpEngine.lock()) {
            engine->OnConnectedEvent(shared_from_this(), startReceive);
        }
    });
}

std::uint32_t COrluneTransportObject::OnReceiveCompletion(std::uint32_t bytesSoFar,
                                                          const std::vector<std::uint8_t>& buffer) {
    return AskFraming(bytesSoFar, buffer);
}

std::uint32_t COrluneTransportObject::OnReceiveCompletionView(std::span<const std::uint8_t> bytesSoFar) {
    return AskFraming(static_cast<std::uint32_t>(bytesSoFar.size()), bytesSoFar);
}

std::uint32_t COrluneTransportObject::AskFraming(std::uint32_t received, std::span<const std::uint8_t> buffer) {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&] {
        auto engine = m_wpEngine.lock();
        if (!engine) {
            return std::uint32_t{0};
        }
        if (m_bAwaitsAdmission.load()) {
            return engine->OnUnadmittedReceiveCompletion(received, buffer, shared_from_this());
        }
        return engine->OnReceiveCompletionEvent(received, buffer);
    });
}

bool COrluneTransportObject::OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                            const std::shared_ptr<COrluneBaseSocket>& socket) {
    return Deliver(bytes, buffer, socket);
}

bool COrluneTransportObject::OnDataReceivedView(std::span<const std::uint8_t> message,
                                                const std::shared_ptr<COrluneBaseSocket>& socket) {
    return Deliver(static_cast<std::uint32_t>(message.size()), message, socket);
}

bool COrluneTransportObject::Deliver(std::uint32_t bytes, std::span<const std::uint8_t> buffer,
                                     const std::shared_ptr<COrluneBaseSocket>& socket) {
    return ORLUNE_GUARDED(false, [&] {
        // Noted on the first frame: an accepted socket cannot tell its peer
        // before it is connected, and the engine sees the object first.
        if (m_nRemoteAddress.load() == 0 && socket) {
            m_nRemoteAddress.store(socket->GetIPAddress(true));
        }
        m_bDelivered.store(true);
        m_nLastFrame.store(std::chrono::steady_clock::now().time_since_epoch().count());
        if (auto engine = m_wpEngine.lock()) {
            engine->OnReceivedEvent(bytes, buffer, shared_from_this());
        }
        return true;
    });
}

bool COrluneTransportObject::OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) {
    return ORLUNE_GUARDED(false, [&] {
        // Never below zero, whatever a socket reports.
        auto pending = m_nPendingBytes.load();
        while (!m_nPendingBytes.compare_exchange_weak(pending, pending > bytes ? pending - bytes : 0)) {
        }
        if (auto engine = m_wpEngine.lock()) {
            engine->OnSentEvent(storage, shared_from_this());
        }
        return true;
    });
}

void COrluneTransportObject::OnTimer() {}

bool COrluneTransportObject::OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                            const std::string& text) {
    ORLUNE_GUARDED_VOID([&] {
        // Read before the close is checked: a close on another thread (the
        // engine dropping the connection for the other half of the same
        // failure) marks the connection closed before it forgets the id.
        const std::uint16_t id = m_nMCSId.load();
        // After our close (a stop, or the engine dropping the connection for
        // an earlier report of the same failure) the socket only reports the
        // tail of that end, and the close forgot the peer's id: reported, it
        // would be a failure of no one.
        if (IsClosedByUs()) {
            ORLUNE_LOG_LIMITED(orlune::eInfo, "COrluneTransportObject::OnNetworkError - " +
                                                  orlune::to_string(category) +
                                                  " after the connection was closed on our side; not reported.");
            return;
        }
        auto event = std::dynamic_pointer_cast<COrluneEventNetworkError>(
            COrluneMessageFactory::CreateMessage(orlune::eEventNetworkError));
        if (!event) {
            return;
        }
        event->m_eErrorCategory = category;
        event->m_nErrorCode = code;
        event->m_strErrorDescription = text;
        event->m_nGeneratorUserId = id;
        if (auto engine = m_wpEngine.lock()) {
            engine->OnConnectionErrorEvent(event, shared_from_this());
        }
    });
    return true;
}
