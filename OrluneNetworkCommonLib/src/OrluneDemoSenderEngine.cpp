#include "OrluneDemoSenderEngine.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "CursorCommon.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventLocal.h"
#include "OrluneEventMemoryStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageConnectRequest.h"
#include "OrluneMessageDemoActivate.h"
#include "OrluneMessageDemoFrameEnd.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMessageFactory.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTransportObject.h"
#include "TilesProvider.h"

namespace {

const std::string kDemoSenderClassName = "COrluneDemoSenderEngine";

// The message's wire bytes in a storage of their own size; empty when the
// message cannot be written.
std::shared_ptr<COrluneMemStorage> Serialise(const COrluneMessageBase& message) {
    std::uint32_t size = 0;
    if (!message.GetSerializationSize(size)) {
        size = 0;
    }
    auto storage = std::make_shared<COrluneMemStorage>(std::max(size, COrluneMemStorage::kMinimumStep));
    if (!message.Save(*storage)) {
        orlune::LogError("COrluneDemoSenderEngine::Serialise - failed to save message " + message.GetMessageName() +
                         ".");
        return nullptr;
    }
    return storage;
}

}  // namespace

COrluneDemoSenderEngine::COrluneDemoSenderEngine(std::uint16_t ownMcsId, std::uint16_t port, std::uint32_t demoId,
                                                 const std::shared_ptr<COrluneMessageBase>& demoStartMessage)
    : COrluneTransportEngine(ownMcsId), m_nListenPort(port), m_nDemoId(demoId), m_pDemoStartMessage(demoStartMessage) {}

COrluneDemoSenderEngine::~COrluneDemoSenderEngine() {
    ShutdownQueue();
    StopDemoUpdateThread();
}

bool COrluneDemoSenderEngine::CanSendScreen(std::uint32_t width, std::uint32_t height) {
    return CTilesProvider::FitsGrid(width, height, kTileSide, kTileSide);
}

bool COrluneDemoSenderEngine::Start() {
    return StartEngine(kDemoSenderClassName);
}

bool COrluneDemoSenderEngine::Stop() {
    return StopEngine(kDemoSenderClassName);
}

bool COrluneDemoSenderEngine::Stop(std::uint16_t mcsId) {
    return RemoveTransportObjectForMCSId(orlune::eTransportObjectSend, mcsId);
}

void COrluneDemoSenderEngine::SetFPS(std::uint8_t fps) {
    const auto clamped =
        std::clamp<std::size_t>(fps, orlune::limits::kDemoMinFramesPerSecond, orlune::limits::kDemoMaxFramesPerSecond);
    m_nFrameInterval.store(static_cast<std::uint16_t>(1000 / clamped));
}

std::uint8_t COrluneDemoSenderEngine::GetFPS() const {
    const std::uint32_t interval = std::max<std::uint32_t>(m_nFrameInterval.load(), 1);
    return static_cast<std::uint8_t>((1000 + interval - 1) / interval);
}

bool COrluneDemoSenderEngine::SetGrabbingSources(const std::vector<std::uint32_t>& displayIds) {
    return ORLUNE_GUARDED(false, [&] {
        auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(
            COrluneMessageFactory::CreateMessage(orlune::eEventMemoryStorage));
        if (!event) {
            orlune::LogError("COrluneDemoSenderEngine::SetGrabbingSources - could not create event message.");
            return false;
        }
        event->WriteItem(static_cast<std::uint32_t>(displayIds.size()));
        for (const std::uint32_t id : displayIds) {
            event->WriteItem(id);
        }
        return AddMessage(event);
    });
}

// ---------------------------------------------------------------- lifecycle

void COrluneDemoSenderEngine::InternalStart() {
    auto announcement =
        std::dynamic_pointer_cast<COrluneEventGlobal>(COrluneMessageFactory::CreateMessage(orlune::eEventGlobal));
    if (!announcement) {
        MarkStartFailed();
        orlune::LogError("COrluneDemoSenderEngine::InternalStart - could not create event message.");
        return;
    }
    announcement->nType = 2;
    if (m_pDemoStartMessage) {
        announcement->SetData(m_pDemoStartMessage);
    }
    m_pTilesProvider = std::make_unique<CTilesProvider>(kTileSide, kTileSide, kJpegQuality);
    if (!StartSendDataEngine(m_nListenPort, false)) {
        m_pTilesProvider.reset();
        MarkStartFailed();
        orlune::LogError("COrluneDemoSenderEngine::InternalStart - failed to start engine.");
        // A listener that failed to start is still held; let it go so that
        // a later Start can listen again.
        StopListening();
        return;
    }
    if (!MarkConnected()) {
        // Stop came first; its event follows and tears down.
        return;
    }
    AddMessage(announcement);
}

void COrluneDemoSenderEngine::OnStopRequested() {
    std::lock_guard<std::mutex> lock(m_updateLock);
    m_bWake = true;
    m_updateCondition.notify_all();
}

void COrluneDemoSenderEngine::InternalStop() {
    StopDemoUpdateThread();
    StopSendDataEngine(false);
    m_pTilesProvider.reset();
    m_pDemoStartMessage.reset();
    m_vecScreenTiles.clear();
    m_setHeldBack.clear();
    m_bScreenRefused = false;
    {
        std::lock_guard<std::mutex> lock(m_newcomersLock);
        m_setNewcomers.clear();
    }
    m_eConnectionState.exchange(orlune::eDisconnected);
}

void COrluneDemoSenderEngine::StartDemoUpdateThread() {
    if (m_updateThread.joinable()) {
        return;
    }
    const std::uint16_t interval = m_nFrameInterval.load();
    m_updateThread = std::thread([this, interval] { DoDemoUpdateThread(interval); });
}

void COrluneDemoSenderEngine::StopDemoUpdateThread() {
    OnStopRequested();
    if (m_updateThread.joinable()) {
        if (m_updateThread.get_id() == std::this_thread::get_id()) {
            m_updateThread.detach();
        } else {
            m_updateThread.join();
        }
    }
}

void COrluneDemoSenderEngine::DoDemoUpdateThread(std::uint16_t interval) {
    ORLUNE_GUARDED_VOID([&] {
        const auto pause = std::chrono::milliseconds(std::max<std::uint16_t>(interval, 1));
        // Ticks keep to a fixed schedule, so late wake-ups do not add up;
        // after a stall the schedule starts afresh rather than catching up.
        auto due = std::chrono::steady_clock::now();
        while (m_eConnectionState.load() == orlune::eConnected) {
            // A tick still waiting covers this one: ticks that take longer
            // than the interval must not pile up in the queue.
            if (!m_bTickPending.exchange(true)) {
                auto tick = std::dynamic_pointer_cast<COrluneEventLocal>(
                    COrluneMessageFactory::CreateMessage(orlune::eEventLocal));
                if (tick) {
                    tick->m_nType = kUpdateTick;
                    if (!AddMessage(tick)) {
                        m_bTickPending.store(false);
                    }
                } else {
                    m_bTickPending.store(false);
                    orlune::LogError("COrluneDemoSenderEngine::DoDemoUpdateThread - could not create event message.");
                }
            }
            due += pause;
            const auto now = std::chrono::steady_clock::now();
            if (due <= now) {
                due = now + pause;
            }
            std::unique_lock<std::mutex> lock(m_updateLock);
            m_updateCondition.wait_until(lock, due, [this] { return m_bWake; });
        }
    });
}

// ---------------------------------------------------------------- queue worker

void COrluneDemoSenderEngine::OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    if (!message) {
        orlune::LogError("COrluneDemoSenderEngine::OnProcessMessage - invalid message.");
        return;
    }
    switch (message->GetMsgType()) {
        case orlune::eConnectRequest:
            ProcessDemoConnectRequest();
            break;
        case orlune::eEventMemoryStorage:
            ProcessGrabbingSources(message);
            break;
        case orlune::eEventLocal:
            ProcessEventLocal(message);
            break;
        default:
            DispatchWhileRunning(message);
            break;
    }
}

void COrluneDemoSenderEngine::ProcessEventLocal(const std::shared_ptr<COrluneMessageBase>& message) {
    auto event = std::dynamic_pointer_cast<COrluneEventLocal>(message);
    if (!event) {
        orlune::LogError("COrluneDemoSenderEngine::ProcessEventLocal - invalid message.");
        return;
    }
    switch (event->m_nType) {
        case 0:
            ProcessConnectionState();
            break;
        case kUpdateTick:
            SendDemoUpdate();
            break;
        default:
            break;
    }
}

void COrluneDemoSenderEngine::ProcessDemoConnectRequest() {
    if (!m_pTilesProvider) {
        orlune::LogError("COrluneDemoSenderEngine::ProcessDemoConnectRequest - invalid tiles provider.");
        return;
    }
    // The newcomer gets its activation and the whole screen alone at the
    // next tick; the others go on with the changes.
    StartDemoUpdateThread();
}

void COrluneDemoSenderEngine::ProcessGrabbingSources(const std::shared_ptr<COrluneMessageBase>& message) {
    auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(message);
    if (!event) {
        orlune::LogError("COrluneDemoSenderEngine::ProcessGrabbingSources - invalid message.");
        return;
    }
    if (!m_pTilesProvider) {
        orlune::LogError("COrluneDemoSenderEngine::ProcessGrabbingSources - invalid tiles provider.");
        return;
    }
    std::uint32_t count = 0;
    if (!event->ReadItem(count)) {
        count = 0;
    }
    std::vector<Platform::DisplayId> sources;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        if (!event->ReadItem(id)) {
            break;
        }
        sources.push_back(id);
    }
    m_pTilesProvider->m_vecSources = std::move(sources);
}

// ---------------------------------------------------------------- ticks

void COrluneDemoSenderEngine::SendDemoUpdate() {
    // Cleared first: the next interval may queue a tick while this one runs.
    m_bTickPending.store(false);
    if (!m_pTilesProvider || m_bScreenRefused) {
        return;
    }
    // The stream is paced: a frame that one thread encodes within half a
    // tick gains nothing a viewer sees from the whole team, which costs more
    // CPU for the same tiles.
    m_pTilesProvider->SetSoloBudget(std::chrono::milliseconds(m_nFrameInterval.load()) / 2);
    const auto tiles = m_pTilesProvider->GetChangedTiles();
    // The display may have been resized while the demo runs: a screen the
    // tiles cannot cover would go on being grabbed and sent as empty frames
    // that no receiver can show.
    const DemoFrameSize grabbed = m_pTilesProvider->GetCaptureSize();
    if (grabbed.m_nWidth != 0 && grabbed.m_nHeight != 0 && !CanSendScreen(grabbed.m_nWidth, grabbed.m_nHeight)) {
        RefuseScreen(grabbed.m_nWidth, grabbed.m_nHeight);
        return;
    }
    const bool gridChanged = m_pTilesProvider->m_bSizeChanged && m_pTilesProvider->GetCaptureSize().m_nWidth != 0;
    RememberTiles(tiles, gridChanged);

    Receivers current;
    Receivers resync;
    ClassifyReceivers(current, resync);
    if (gridChanged) {
        SendDemoActivate(current);
    }
    TileBytes serialised;
    if (!SendDemoTiles(tiles, current, serialised)) {
        orlune::LogError("COrluneDemoSenderEngine::SendDemoUpdate - failed to send demo tiles.");
    }
    for (auto& receiver : resync) {
        Receivers one{receiver};
        std::vector<std::shared_ptr<IOrluneTile>> screen;
        std::copy_if(m_vecScreenTiles.begin(), m_vecScreenTiles.end(), std::back_inserter(screen),
                     [](const auto& tile) { return tile != nullptr; });
        if (SendDemoActivate(one) && SendDemoTiles(screen, one, serialised) && !one.empty()) {
            current.push_back(receiver);
        }
    }
    // The frame end goes out whatever became of the cursor: without it the
    // receivers would never show the tiles of this tick.
    if (!SendCursorPos(current)) {
        orlune::LogError("COrluneDemoSenderEngine::SendDemoUpdate - failed to send cursor position.");
    }
    if (!SendDemoFrameEnd(current)) {
        orlune::LogError("COrluneDemoSenderEngine::SendDemoUpdate - failed to send demo frame end.");
    }
}

void COrluneDemoSenderEngine::RefuseScreen(std::uint32_t width, std::uint32_t height) {
    m_bScreenRefused = true;
    orlune::LogWarning("COrluneDemoSenderEngine::SendDemoUpdate - the screen grew to " + std::to_string(width) + " x " +
                       std::to_string(height) + ", too large to send as a demo; nothing more is sent.");
    auto event =
        std::dynamic_pointer_cast<COrluneEventGlobal>(COrluneMessageFactory::CreateMessage(orlune::eEventGlobal));
    if (!event) {
        orlune::LogError("COrluneDemoSenderEngine::RefuseScreen - could not create event message.");
        return;
    }
    event->nType = kScreenTooLargeEvent;
    DispatchWhileRunning(event);
}

void COrluneDemoSenderEngine::RememberTiles(const std::vector<std::shared_ptr<IOrluneTile>>& tiles, bool gridChanged) {
    const DemoFrameSize size = m_pTilesProvider->GetCaptureSize();
    const std::uint32_t columns = size.m_nTiledWidth / kTileSide;
    const std::uint32_t rows = size.m_nTiledHeight / kTileSide;
    if (gridChanged || columns != m_nGridColumns || m_vecScreenTiles.size() != std::size_t{columns} * rows) {
        m_vecScreenTiles.assign(std::size_t{columns} * rows, nullptr);
        m_nGridColumns = columns;
    }
    for (const auto& tile : tiles) {
        const int row = tile->GetGridRow();
        const int column = tile->GetGridCol();
        const std::size_t cell = static_cast<std::size_t>(row) * columns + static_cast<std::size_t>(column);
        if (row >= 0 && column >= 0 && static_cast<std::uint32_t>(column) < columns && cell < m_vecScreenTiles.size()) {
            m_vecScreenTiles[cell] = tile;
        }
    }
}

void COrluneDemoSenderEngine::ClassifyReceivers(Receivers& current, Receivers& resync) {
    // Forget receivers that are gone.
    std::erase_if(m_setHeldBack, [](const auto& entry) { return entry.expired(); });
    auto admitted = GetAdmittedTransportObjects(orlune::eTransportObjectSend);
    std::lock_guard<std::mutex> newcomersLock(m_newcomersLock);
    for (auto& receiver : admitted) {
        // A mark whose receiver is not admitted yet waits for the next tick.
        if (m_setNewcomers.erase(receiver) != 0) {
            // Its first whole screen goes to it alone.
            resync.push_back(std::move(receiver));
            continue;
        }
        // Every frame ends with its frame end, so bytes still unsent are
        // part of the last frame: a frame queued behind it would only show
        // the pupil an older picture later, and on a slow link the queue of
        // stale pictures would grow without end.
        const bool lastFrameUnsent = receiver->GetPendingBytes() != 0;
        const auto held = m_setHeldBack.find(receiver);
        if (held != m_setHeldBack.end()) {
            if (!lastFrameUnsent) {
                m_setHeldBack.erase(held);
                ORLUNE_LOG_LIMITED(orlune::eDebug, "COrluneDemoSenderEngine::SendDemoUpdate - receiver " +
                                                       std::to_string(receiver->GetMCSId()) +
                                                       " caught up; it is resynchronised.");
                resync.push_back(std::move(receiver));
            }
            continue;
        }
        if (lastFrameUnsent) {
            ORLUNE_LOG_LIMITED(orlune::eDebug, "COrluneDemoSenderEngine::SendDemoUpdate - receiver " +
                                                   std::to_string(receiver->GetMCSId()) +
                                                   " has not taken its last frame yet; it is held back until it has.");
            m_setHeldBack.insert(receiver);
            continue;
        }
        current.push_back(std::move(receiver));
    }
}

bool COrluneDemoSenderEngine::SendDemoActivate(Receivers& receivers) {
    if (!m_pTilesProvider) {
        return false;
    }
    const DemoFrameSize size = m_pTilesProvider->GetCaptureSize();
    COrluneMessageDemoActivate activate;
    activate.m_nDesktopWidth = size.m_nWidth;
    activate.m_nDesktopHeight = size.m_nHeight;
    activate.m_nDesktopOriginX = size.m_nOriginX;
    activate.m_nDesktopOriginY = size.m_nOriginY;
    activate.m_nBitsPerPixel = 32;
    activate.m_nClippedRectLeft = 0;
    activate.m_nClippedRectTop = 0;
    activate.m_nClippedRectRight = static_cast<std::int16_t>(size.m_nWidth & 0xFFFF);
    activate.m_nClippedRectBottom = static_cast<std::int16_t>(size.m_nHeight & 0xFFFF);
    return SendMessageToReceivers(activate, receivers);
}

bool COrluneDemoSenderEngine::SendDemoTiles(const std::vector<std::shared_ptr<IOrluneTile>>& tiles,
                                            Receivers& receivers, TileBytes& serialised) {
    bool result = true;
    for (const auto& tile : tiles) {
        auto& bytes = serialised[tile.get()];
        if (!bytes) {
            COrluneMessageDemoTile message;
            message.SetTile(tile);
            bytes = Serialise(message);
        }
        if (!bytes) {
            result = false;
            continue;
        }
        SendToReceivers(bytes, receivers);
    }
    return result;
}

bool COrluneDemoSenderEngine::SendCursorPos(Receivers& receivers) {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    if (!Platform::Cursor::GetPosition(x, y, m_nCursorDisplayIndex.load())) {
        return false;
    }
    COrluneMessageDemoMoveCursor cursor;
    cursor.m_nXPosition = static_cast<std::int16_t>(x);
    cursor.m_nYPosition = static_cast<std::int16_t>(y);
    return SendMessageToReceivers(cursor, receivers);
}

bool COrluneDemoSenderEngine::SendDemoFrameEnd(Receivers& receivers) {
    const COrluneMessageDemoFrameEnd frameEnd;
    return SendMessageToReceivers(frameEnd, receivers);
}

bool COrluneDemoSenderEngine::SendMessageToReceivers(const COrluneMessageBase& message, Receivers& receivers) {
    const auto bytes = Serialise(message);
    if (!bytes) {
        return false;
    }
    SendToReceivers(bytes, receivers);
    return true;
}

void COrluneDemoSenderEngine::SendToReceivers(const std::shared_ptr<COrluneMemStorage>& storage, Receivers& receivers) {
    std::erase_if(receivers, [&](const std::shared_ptr<COrluneTransportObject>& receiver) {
        if (receiver->SendData(storage)) {
            return false;
        }
        if (!receiver->IsClosedByUs()) {
            ORLUNE_LOG_LIMITED(orlune::eWarning, "COrluneDemoSenderEngine::SendDemoUpdate - sending to receiver " +
                                                     std::to_string(receiver->GetMCSId()) +
                                                     " failed; its connection is closed.");
            // Reported here: the socket's own report of the failure may come
            // after the close below, when it is no longer reported, or find
            // no one once the connection is let go.
            receiver->OnNetworkError(orlune::eSend, orlune::eNotConnected, "the connection takes no more data");
        }
        RemoveTransportObject(orlune::eTransportObjectSend, receiver);
        return true;
    });
}

// ---------------------------------------------------------------- network threads

std::uint32_t COrluneDemoSenderEngine::GetAdmissionBytes(std::span<const std::uint8_t> /*header*/) const {
    static const std::uint32_t kConnectRequestSize = [] {
        std::uint32_t size = 0;
        COrluneMessageConnectRequest request;
        return request.GetSerializationSize(size) ? size : std::uint32_t{0};
    }();
    return kConnectRequestSize;
}

std::uint32_t COrluneDemoSenderEngine::OnReceiveCompletionEvent(std::uint32_t received,
                                                                std::span<const std::uint8_t> buffer) {
    return GetFrameBytesNeeded(received, buffer);
}

void COrluneDemoSenderEngine::OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                                              const std::shared_ptr<COrluneTransportObject>& object) {
    ORLUNE_GUARDED_VOID([&] {
        if (!object) {
            return;
        }
        if (m_eConnectionState.load() != orlune::eConnected) {
            orlune::LogDebug("COrluneDemoSenderEngine::OnReceivedEvent - drop event because current state is " +
                             to_string());
            return;
        }
        const bool admitted = object->GetAdmissionState() == orlune::eTransportObjectAdmitted;
        auto message = COrluneMessageFactory::CreateMessage(buffer, std::min<std::size_t>(size, buffer.size()));
        auto request = std::dynamic_pointer_cast<COrluneMessageConnectRequest>(message);
        if (admitted) {
            // A receiver says nothing after its connect request; a repeated
            // one must not force the whole screen on every receiver again.
            const std::string text = "COrluneDemoSenderEngine::OnReceivedEvent - message from admitted receiver " +
                                     std::to_string(object->GetMCSId()) + " ignored.";
            if (request) {
                ORLUNE_LOG_LIMITED(orlune::eDebug, text);
            } else {
                ORLUNE_LOG_LIMITED(orlune::eWarning, text);
            }
            return;
        }
        if (!message) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneDemoSenderEngine::OnReceivedEvent - failed to create message.");
            RemoveTransportObject(orlune::eTransportObjectSend, object);
            return;
        }
        if (!request) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneDemoSenderEngine::OnReceivedEvent - can handle only connection requests.");
            RemoveTransportObject(orlune::eTransportObjectSend, object);
            return;
        }
        if (request->m_nTargetId != m_nDemoId) {
            ORLUNE_LOG_LIMITED(orlune::eWarning,
                               "COrluneDemoSenderEngine::OnReceivedEvent - connect request for demo " +
                                   std::to_string(request->m_nTargetId) + " refused; the connection is closed.");
            RemoveTransportObject(orlune::eTransportObjectSend, object);
            return;
        }
        object->SetMCSId(static_cast<std::uint16_t>(request->m_nSourceId & 0xFFFF));
        {
            // Marked before it is admitted, so that no tick sends it changes
            // before its whole screen.
            std::lock_guard<std::mutex> lock(m_newcomersLock);
            std::erase_if(m_setNewcomers, [](const auto& entry) { return entry.expired(); });
            m_setNewcomers.insert(object);
        }
        AdmitTransportObject(object);
        AddMessage(request);
    });
}

void COrluneDemoSenderEngine::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto error = TagNetworkError(event, orlune::eDemoEngine)) {
            AddMessage(error);
        }
    });
}

void COrluneDemoSenderEngine::OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                                     const std::shared_ptr<COrluneTransportObject>& object) {
    ORLUNE_GUARDED_VOID([&] {
        NoteUnadmittedFailure(event, object);
        // An admitted receiver says nothing after its connect request, so
        // its receive wait always runs out: that is no failure, and the
        // stream goes on. Only a connection that never introduced itself is
        // dropped for its silence.
        const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
        if (error && error->m_eErrorCategory == orlune::eReceiveTimedOut && object &&
            object->GetAdmissionState() == orlune::eTransportObjectAdmitted) {
            return;
        }
        // A failed socket takes nothing more: drop it now, so that no tick
        // waits on it or counts it.
        if (object) {
            RemoveTransportObject(orlune::eTransportObjectSend, object);
        }
        OnErrorEvent(event);
    });
}

std::shared_ptr<IOrluneTransportEvents> COrluneDemoSenderEngine::GetInterfaceTransportEvents() {
    auto self = weak_from_this().lock();
    return self ? std::static_pointer_cast<IOrluneTransportEvents>(self) : nullptr;
}

std::shared_ptr<IOrluneAcceptorEvents> COrluneDemoSenderEngine::GetInterfaceAcceptorEvents() {
    auto self = weak_from_this().lock();
    return self ? std::static_pointer_cast<IOrluneAcceptorEvents>(self) : nullptr;
}
