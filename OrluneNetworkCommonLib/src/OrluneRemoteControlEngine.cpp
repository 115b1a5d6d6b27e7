#include "OrluneRemoteControlEngine.h"

#include <algorithm>

#include "OrluneBaseSocket.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageRemoteControlActivate.h"
#include "OrluneMessageRemoteControlUpdateTiles.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneNetworkHelpers.h"
#include "OrluneTransportObject.h"
#include "TilesProvider.h"

namespace {

// The frame task's code in its global event.
constexpr std::uint32_t kFrameTask = 0;
constexpr std::uint16_t kPreferredBitsPerPixel = 32;

}  // namespace

COrluneRemoteControlEngine::COrluneRemoteControlEngine(std::uint16_t ownMcsId)
    : COrluneTransportEngine(ownMcsId),
      m_spTilesProvider(std::make_unique<CTilesProvider>(kTileSize, kTileSize, kTileQuality)) {}

COrluneRemoteControlEngine::~COrluneRemoteControlEngine() {
    {
        std::lock_guard<std::mutex> lock(m_pauseLock);
        m_bStopping = true;
        m_pauseSignal.notify_all();
    }
    // The frame in progress uses the tiles provider: it ends before the
    // provider goes.
    ShutdownQueue();
    StopListening();
}

// ---------------------------------------------------------------- owner

bool COrluneRemoteControlEngine::StartRemoteControlEngineSender(std::uint16_t port) {
    return ORLUNE_GUARDED(false, [&] {
        {
            std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
            // An engine serves once: its pause and its grid are spent.
            if (m_bStarted.exchange(true) || IsListeningActive()) {
                orlune::LogWarning(
                    "COrluneRemoteControlEngine::StartRemoteControlEngineSender - engine already "
                    "started.");
                return false;
            }
            m_bServing.store(true);
        }
        return StartSendDataEngine(orlune::network_to_host_short(port), true);
    });
}

bool COrluneRemoteControlEngine::StopRemoteControlEngineSender() {
    return ORLUNE_GUARDED(false, [&] {
        m_bServing.store(false);
        {
            std::lock_guard<std::mutex> lock(m_pauseLock);
            m_bStopping = true;
            m_pauseSignal.notify_all();
        }
        // Joins the worker (the frame in progress ends) and stops the
        // listener, without the engine lock that an accept takes.
        const bool stopped = StopSendDataEngine(true);
        std::shared_ptr<COrluneTransportObject> first;
        std::shared_ptr<COrluneTransportObject> stream;
        {
            std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
            first.swap(m_spFirstConnection);
            stream.swap(m_spStreamConnection);
            m_pStreamKey.store(nullptr);
        }
        if (first) {
            first->Close();
        }
        if (stream) {
            stream->Close();
        }
        return stopped;
    });
}

bool COrluneRemoteControlEngine::StartRemoteControlEngineReceiver(std::uint32_t ip, std::uint16_t port) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
        m_bReceiverMode.store(true);
        return StartReceiveDataEngine(ip, port, true, 0);
    });
}

bool COrluneRemoteControlEngine::StopRemoteControlEngineReceiver() {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
        return StopReceiveDataEngine(true);
    });
}

// ---------------------------------------------------------------- accepting

void COrluneRemoteControlEngine::OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) {
    ORLUNE_GUARDED_VOID([&] {
        if (!socket) {
            orlune::LogError("COrluneRemoteControlEngine::OnAccept - NULL socket object.");
            return;
        }
        const std::uint32_t peer = m_nPeerAddress.load();
        if (!m_bServing.load() || peer == 0 || socket->GetIPAddress(true) != peer) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneRemoteControlEngine::OnAccept - connection from an address other than the "
                               "teacher's refused.");
            socket->Close();
            return;
        }
        auto events = GetInterfaceTransportEvents();
        auto object = events ? std::make_shared<COrluneTransportObject>(events, socket) : nullptr;
        if (!object) {
            orlune::LogError("COrluneRemoteControlEngine::OnAccept - failed to create transport object.");
            socket->Close();
            return;
        }
        std::shared_ptr<COrluneTransportObject> replaced;
        bool stream = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
            if (!m_spFirstConnection || !m_spFirstConnection->HasSocket()) {
                // The input connection, new or replacing one that failed.
                replaced.swap(m_spFirstConnection);
                m_spFirstConnection = object;
            } else {
                replaced.swap(m_spStreamConnection);
                m_spStreamConnection = object;
                m_nStreamInFlight.store(0);
                m_pStreamKey.store(object.get());
                // A new peer of the stream knows nothing yet: 74 and every
                // tile again.
                m_bResetGrid.store(true);
                stream = true;
            }
            socket->AdviseListener(object);
            object->SetAdmissionState(orlune::eTransportObjectAdmitted);
        }
        if (replaced) {
            replaced->Close();
        }
        if (stream) {
            StartProcessTasks();
        }
    });
}

void COrluneRemoteControlEngine::OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object,
                                                  bool& /*startReceiving*/) {
    // The receiving mode sends nothing: it only listens to its peer.
    if (object) {
        object->SetAdmissionState(orlune::eTransportObjectAdmitted);
    }
}

// ---------------------------------------------------------------- frames

bool COrluneRemoteControlEngine::StartProcessTasks() {
    bool running = false;
    if (!m_bChainRunning.compare_exchange_strong(running, true)) {
        return true;  // the one chain goes on and picks up the new stream
    }
    auto task = COrluneMessageFactory::CreateMessageAs<COrluneEventGlobal>(orlune::eEventGlobal);
    if (!task) {
        m_bChainRunning.store(false);
        orlune::LogError("COrluneRemoteControlEngine::StartProcessTasks - could not create genereal event message.");
        return false;
    }
    task->nType = kFrameTask;
    if (!AddMessage(task)) {
        m_bChainRunning.store(false);
        return false;
    }
    return true;
}

void COrluneRemoteControlEngine::OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    if (!message) {
        orlune::LogError("COrluneRemoteControlEngine::OnProcessMessage - invalid message.");
        return;
    }
    if (message->GetMsgType() != orlune::eEventGlobal) {
        return;
    }
    auto task = std::dynamic_pointer_cast<COrluneEventGlobal>(message);
    if (!task) {
        orlune::LogError("COrluneRemoteControlEngine::OnProcessMessage - invalid message.");
        return;
    }
    if (task->nType != kFrameTask) {
        return;
    }
    const auto frameStart = std::chrono::steady_clock::now();
    const bool continued = ORLUNE_GUARDED(false, [&] {
        ExecuteTask();
        PauseAfterFrame(frameStart);
        m_bChainRunning.store(false);
        return StartProcessTasks();
    });
    if (!continued) {
        m_bChainRunning.store(false);
    }
}

bool COrluneRemoteControlEngine::ExecuteTask() {
    return ORLUNE_GUARDED(false, [&] {
        const auto stream = GetStreamConnection();
        if (!stream || !stream->HasSocket()) {
            return true;  // nobody to show the screen to
        }
        if (m_nStreamInFlight.load() > 0) {
            return true;  // the previous frame is still on its way
        }
        bool activate = false;
        if (m_bResetGrid.exchange(false)) {
            m_spTilesProvider->Reset();
            activate = true;
        }
        const auto tiles = m_spTilesProvider->GetChangedTiles();
        bool result = true;
        if (activate || m_spTilesProvider->m_bSizeChanged) {
            result = SendActivate(stream, m_spTilesProvider->GetCaptureSize());
        }
        result = SendTile(stream, tiles) && result;
        return SendFrameEnd(stream) && result;
    });
}

void COrluneRemoteControlEngine::PauseAfterFrame(std::chrono::steady_clock::time_point frameStart) {
    std::unique_lock<std::mutex> lock(m_pauseLock);
    m_pauseSignal.wait_until(lock, frameStart + orlune::limits::kRemoteControlFrameInterval,
                             [this] { return m_bStopping; });
}

bool COrluneRemoteControlEngine::SendActivate(const std::shared_ptr<COrluneTransportObject>& stream,
                                              const DemoFrameSize& size) {
    auto activate =
        COrluneMessageFactory::CreateMessageAs<COrluneMessageRemoteControlActivate>(orlune::eRemoteControlActivate);
    if (!activate) {
        orlune::LogError(
            "COrluneRemoteControlEngine::SendActivate - failed to create remote control activate message.");
        return false;
    }
    activate->m_nSourceDesktopWidth = static_cast<std::uint16_t>(size.m_nTiledWidth);
    activate->m_nSourceDesktopHeight = static_cast<std::uint16_t>(size.m_nTiledHeight);
    activate->m_nDesktopOriginX = static_cast<std::int32_t>(size.m_nOriginX);
    activate->m_nDesktopOriginY = static_cast<std::int32_t>(size.m_nOriginY);
    activate->m_nPreferredBitsPerPixel = kPreferredBitsPerPixel;
    activate->m_wLeftSourceClippedRect = 0;
    activate->m_wTopSourceClippedRect = 0;
    activate->m_wRightSourceClippedRect = static_cast<std::int16_t>(size.m_nWidth);
    activate->m_wBottomSourceClippedRect = static_cast<std::int16_t>(size.m_nHeight);
    return SendToStream(stream, activate);
}

bool COrluneRemoteControlEngine::SendTile(const std::shared_ptr<COrluneTransportObject>& stream,
                                          const std::vector<std::shared_ptr<IOrluneTile>>& tiles) {
    return ORLUNE_GUARDED(false, [&] {
        bool result = true;
        for (const auto& tile : tiles) {
            auto message = COrluneMessageFactory::CreateMessageAs<COrluneMessageRemoteControlUpdateTiles>(
                orlune::eRemoteControlUpdateTiles);
            if (!message) {
                return false;
            }
            message->SetTile(tile);
            result = SendToStream(stream, message);
        }
        return result;
    });
}

bool COrluneRemoteControlEngine::SendFrameEnd(const std::shared_ptr<COrluneTransportObject>& stream) {
    auto end = COrluneMessageFactory::CreateMessage(orlune::eRemoteControlFrameEnd);
    if (!end) {
        orlune::LogError(
            "COrluneRemoteControlEngine::SendFrameEnd - failed to create remote control frame end message.");
        return false;
    }
    return SendToStream(stream, end);
}

bool COrluneRemoteControlEngine::SendToStream(const std::shared_ptr<COrluneTransportObject>& stream,
                                              const std::shared_ptr<COrluneMessageBase>& message) {
    m_nStreamInFlight.fetch_add(1);
    if (!stream->SendData(message, false)) {
        auto inFlight = m_nStreamInFlight.load();
        while (inFlight > 0 && !m_nStreamInFlight.compare_exchange_weak(inFlight, inFlight - 1)) {
        }
        return false;
    }
    return true;
}

std::shared_ptr<COrluneTransportObject> COrluneRemoteControlEngine::GetStreamConnection() {
    std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
    return m_spStreamConnection;
}

bool COrluneRemoteControlEngine::IsInputConnection(const std::shared_ptr<COrluneTransportObject>& object) {
    std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
    return object && object == m_spFirstConnection;
}

// ---------------------------------------------------------------- network threads

void COrluneRemoteControlEngine::OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                                                 const std::shared_ptr<COrluneTransportObject>& object) {
    ORLUNE_GUARDED_VOID([&] {
        const bool receiver = m_bReceiverMode.load();
        if (!receiver && !IsInputConnection(object)) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneRemoteControlEngine::OnReceivedEvent - message on a connection other than the "
                               "input connection dropped.");
            return;
        }
        auto message = COrluneMessageFactory::CreateMessage(buffer, std::min<std::size_t>(size, buffer.size()));
        if (!message) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneRemoteControlEngine::OnReceivedEvent - failed to create message.");
            return;
        }
        if (!receiver && message->GetMsgType() != orlune::eRemoteControlHookCommand) {
            // Only input events come from the peer; anything else would
            // speak for the teacher's classroom connection.
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneRemoteControlEngine::OnReceivedEvent - message of type " +
                                                     std::to_string(message->GetMsgType()) + " dropped.");
            return;
        }
        DispatchGlobalEvent(message);
    });
}

void COrluneRemoteControlEngine::OnSentEvent(const std::shared_ptr<COrluneBaseStorage>& /*storage*/,
                                             const std::shared_ptr<COrluneTransportObject>& object) {
    if (!object || object.get() != m_pStreamKey.load()) {
        return;
    }
    auto inFlight = m_nStreamInFlight.load();
    while (inFlight > 0 && !m_nStreamInFlight.compare_exchange_weak(inFlight, inFlight - 1)) {
    }
}

void COrluneRemoteControlEngine::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto error = TagNetworkError(event, orlune::eRemoteControlEngine)) {
            DispatchGlobalEvent(error);
        }
    });
}

void COrluneRemoteControlEngine::OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                                        const std::shared_ptr<COrluneTransportObject>& object) {
    ORLUNE_GUARDED_VOID([&] {
        // The teacher never writes on the stream connection, and writes on
        // the input connection only while someone types or moves the mouse,
        // so each idle receive wait runs out: the socket only says so and
        // goes on waiting. Neither connection ends for it.
        const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
        if (error && error->m_eErrorCategory == orlune::eReceiveTimedOut && object &&
            object->GetAdmissionState() == orlune::eTransportObjectAdmitted) {
            return;
        }
        // A failed socket carries nothing more: it is closed, so the next
        // connection takes its place.
        if (object) {
            {
                std::lock_guard<std::recursive_mutex> lock(m_engineMutex);
                if (object == m_spStreamConnection) {
                    m_spStreamConnection.reset();
                    m_pStreamKey.store(nullptr);
                }
            }
            object->Close();
        }
        OnErrorEvent(event);
    });
}

std::shared_ptr<IOrluneTransportEvents> COrluneRemoteControlEngine::GetInterfaceTransportEvents() {
    auto self = weak_from_this().lock();
    if (!self) {
        orlune::LogError(
            "COrluneRemoteControlEngine::GetInterfaceTransportEvents - engine not owned by a shared "
            "pointer.");
        return nullptr;
    }
    return std::static_pointer_cast<IOrluneTransportEvents>(self);
}

std::shared_ptr<IOrluneAcceptorEvents> COrluneRemoteControlEngine::GetInterfaceAcceptorEvents() {
    auto self = weak_from_this().lock();
    if (!self) {
        orlune::LogError(
            "COrluneRemoteControlEngine::GetInterfaceAcceptorEvents - engine not owned by a shared "
            "pointer.");
        return nullptr;
    }
    return std::static_pointer_cast<IOrluneAcceptorEvents>(self);
}
