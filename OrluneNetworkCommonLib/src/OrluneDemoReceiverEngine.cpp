#include "OrluneDemoReceiverEngine.h"

#include <algorithm>

#include "CursorCommon.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventLocal.h"
#include "OrluneEventMemoryStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageConnectRequest.h"
#include "OrluneMessageDemoActivate.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMessageFactory.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTile.h"
#include "OrluneTransportObject.h"
#include "TilesJoiner.h"

namespace {

const std::string kDemoReceiverClassName = "COrluneDemoReceiverEngine";

// What a demo sender may send on its channel.
bool IsDemoChannelMessage(orlune::MessageType type) {
    return type == orlune::eDemoActivate || type == orlune::eDemoMoveCursor || type == orlune::eDemoFrameEnd ||
           type == orlune::eDemoTile;
}

}  // namespace

COrluneDemoReceiverEngine::COrluneDemoReceiverEngine(std::uint16_t ownMcsId, std::uint32_t senderIp,
                                                     std::uint16_t senderPort, std::uint32_t demoId)
    : COrluneDemoReceiverEngine(ownMcsId, senderIp, senderPort, demoId, Limits{}) {}

COrluneDemoReceiverEngine::COrluneDemoReceiverEngine(std::uint16_t ownMcsId, std::uint32_t senderIp,
                                                     std::uint16_t senderPort, std::uint32_t demoId,
                                                     const Limits& limits)
    : COrluneTransportEngine(ownMcsId),
      m_nSenderIPAddress(senderIp),
      m_nSenderPort(senderPort),
      m_nDemoId(demoId),
      m_limits(limits) {}

COrluneDemoReceiverEngine::~COrluneDemoReceiverEngine() {
    ShutdownQueue();
    m_pTilesJoiner.reset();
}

bool COrluneDemoReceiverEngine::Start() {
    return StartEngine(kDemoReceiverClassName);
}

bool COrluneDemoReceiverEngine::Stop() {
    return StopEngine(kDemoReceiverClassName);
}

bool COrluneDemoReceiverEngine::SetDisplayOption(IDemoData::eDisplayOption option) {
    const bool show = option == IDemoData::eFullScreen;
    return ORLUNE_GUARDED(false, [&] {
        auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(
            COrluneMessageFactory::CreateMessage(orlune::eEventMemoryStorage));
        if (!event) {
            orlune::LogError("COrluneDemoReceiverEngine::SetDisplayOption - could not create event message.");
            return Platform::Cursor::Show(show);
        }
        event->WriteBool(show);
        if (!AddMessage(event)) {
            orlune::LogError("COrluneDemoReceiverEngine::SetDisplayOption - failed to queue message.");
            return Platform::Cursor::Show(show);
        }
        return true;
    });
}

// ---------------------------------------------------------------- lifecycle

void COrluneDemoReceiverEngine::CreateTilesJoiner() {
    m_pTilesJoiner = std::make_unique<CTilesJoiner>();
    m_nHeldFrameBytes.store(0);
}

void COrluneDemoReceiverEngine::ForgetFrame() {
    if (m_pTilesJoiner) {
        m_pTilesJoiner->Reset();
    }
    m_nHeldFrameBytes.store(0);
}

bool COrluneDemoReceiverEngine::EndsTheConnection(const std::shared_ptr<COrluneMessageBase>& message) {
    const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(message);
    if (!error) {
        return false;
    }
    switch (error->m_eErrorCategory) {
        case orlune::eConnect:
        case orlune::eSend:
        case orlune::eReceive:
        case orlune::eReceiveCompletion:
        case orlune::eReceiveTimedOut:
            return true;
        default:
            return false;
    }
}

void COrluneDemoReceiverEngine::InternalStart() {
    CreateTilesJoiner();
    if (!StartReceiveDataEngine(m_nSenderIPAddress, m_nSenderPort, false, 0)) {
        m_pTilesJoiner.reset();
        MarkStartFailed();
        orlune::LogError("COrluneDemoReceiverEngine::InternalStart - failed to start engine.");
        // A connection that could not be started is still listed.
        FlushTransportObjects(orlune::eTransportObjectReceive);
    }
}

void COrluneDemoReceiverEngine::InternalStop() {
    StopReceiveDataEngine(false);
    m_pTilesJoiner.reset();
    m_nHeldFrameBytes.store(0);
    Platform::Cursor::Show(true);
    m_eConnectionState.exchange(orlune::eDisconnected);
}

// ---------------------------------------------------------------- network threads

void COrluneDemoReceiverEngine::OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object,
                                                 bool& /*startReceiving*/) {
    ORLUNE_GUARDED_VOID([&] {
        // A stop that came first keeps its Disconnecting; its teardown
        // closes this connection.
        if (m_eConnectionState.load() != orlune::eConnecting) {
            return;
        }
        SendDemoConnectRequest(object);
        MarkConnected();
    });
}

void COrluneDemoReceiverEngine::SendDemoConnectRequest(const std::shared_ptr<COrluneTransportObject>& object) {
    auto request = std::dynamic_pointer_cast<COrluneMessageConnectRequest>(
        COrluneMessageFactory::CreateMessage(orlune::eConnectRequest));
    if (!request || !object) {
        orlune::LogError("COrluneDemoReceiverEngine::SendDemoConnectRequest - could not create connect request.");
        return;
    }
    request->m_nSourceId = GetOwnMCSId();
    request->m_nTargetId = m_nDemoId;
    object->SetAdmissionState(orlune::eTransportObjectAdmitted);
    object->SendData(request, false);
}

std::uint32_t COrluneDemoReceiverEngine::OnReceiveCompletionEvent(std::uint32_t received,
                                                                  std::span<const std::uint8_t> buffer) {
    return GetFrameBytesNeeded(received, buffer);
}

void COrluneDemoReceiverEngine::OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                                                const std::shared_ptr<COrluneTransportObject>& /*object*/) {
    ORLUNE_GUARDED_VOID([&] {
        if (m_eConnectionState.load() != orlune::eConnected) {
            orlune::LogDebug("COrluneDemoReceiverEngine::OnReceivedEvent - drop event because current state is " +
                             to_string());
            return;
        }
        auto message = COrluneMessageFactory::CreateMessage(buffer, std::min<std::size_t>(size, buffer.size()));
        if (!message) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneDemoReceiverEngine::OnReceivedEvent - failed to create message.");
            return;
        }
        if (!IsDemoChannelMessage(message->GetMsgType())) {
            m_refusalLog.Warning("COrluneDemoReceiverEngine::OnReceivedEvent - message of type " +
                                 std::to_string(message->GetMsgType()) + " dropped.");
            return;
        }
        if (!QueueReceived(message, size)) {
            DropOverrunConnection();
        }
    });
}

bool COrluneDemoReceiverEngine::QueueReceived(const std::shared_ptr<COrluneMessageBase>& message, std::uint32_t size) {
    std::lock_guard<std::mutex> lock(m_backlogLock);
    if (m_bOverrun) {
        return true;
    }
    if (m_nBacklogBytes + size > m_limits.m_nBacklogBytes) {
        m_bOverrun = true;
        return false;
    }
    // Under the lock, so that the sizes keep the queue's order.
    if (AddMessage(message)) {
        m_deqBacklog.push_back(size);
        m_nBacklogBytes += size;
    }
    return true;
}

void COrluneDemoReceiverEngine::DropOverrunConnection() {
    ORLUNE_LOG_LIMITED(orlune::eError, "COrluneDemoReceiverEngine::OnReceivedEvent - more than " +
                                           std::to_string(m_limits.m_nBacklogBytes) +
                                           " received bytes wait to be handled; the connection is closed.");
    // Reported before the close, which may report errors of its own.
    auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(
        COrluneMessageFactory::CreateMessage(orlune::eEventNetworkError));
    if (error) {
        error->m_eErrorCategory = orlune::eReceive;
        error->m_nErrorCode = orlune::eNoBufferSpace;
        error->m_strErrorDescription = "demo receive backlog over its limit";
        OnErrorEvent(error);
    }
    FlushTransportObjects(orlune::eTransportObjectReceive);
}

void COrluneDemoReceiverEngine::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto error = TagNetworkError(event, orlune::eDemoEngine)) {
            AddMessage(error);
        }
    });
}

void COrluneDemoReceiverEngine::OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                                       const std::shared_ptr<COrluneTransportObject>& object) {
    ORLUNE_GUARDED_VOID([&] {
        const auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event);
        // The socket only reports its time-out and goes on waiting.
        if (error && error->m_eErrorCategory == orlune::eReceiveTimedOut && object) {
            ORLUNE_LOG_LIMITED(
                orlune::eWarning,
                "COrluneDemoReceiverEngine::OnConnectionErrorEvent - the sender sent no whole message within the "
                "time-out; the connection is closed.");
            FlushTransportObjects(orlune::eTransportObjectReceive);
        }
        OnErrorEvent(event);
    });
}

std::shared_ptr<IOrluneTransportEvents> COrluneDemoReceiverEngine::GetInterfaceTransportEvents() {
    auto self = weak_from_this().lock();
    return self ? std::static_pointer_cast<IOrluneTransportEvents>(self) : nullptr;
}

// ---------------------------------------------------------------- queue worker

void COrluneDemoReceiverEngine::OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    if (!message) {
        orlune::LogError("COrluneDemoReceiverEngine::OnProcessMessage - invalid message.");
        return;
    }
    if (IsDemoChannelMessage(message->GetMsgType())) {
        {
            std::lock_guard<std::mutex> lock(m_backlogLock);
            if (!m_deqBacklog.empty()) {
                m_nBacklogBytes -= m_deqBacklog.front();
                m_deqBacklog.pop_front();
            }
        }
        // Once a stop is asked for nothing of the picture reaches a sink
        // again, and the stop's own event waits behind whatever the sender
        // sent before it: decoding tiles and copying whole frames for
        // nobody would keep the stopping owner waiting for all of it.
        const auto state = m_eConnectionState.load();
        if (state == orlune::eDisconnecting || state == orlune::eDisconnected) {
            return;
        }
    }
    switch (message->GetMsgType()) {
        case orlune::eDemoActivate:
            ProcessDemoActivated(message);
            break;
        case orlune::eDemoMoveCursor:
            ProcessDemoMoveCursor(message);
            break;
        case orlune::eDemoFrameEnd:
            ProcessDemoFrameEnd();
            break;
        case orlune::eDemoTile:
            ProcessDemoTile(message);
            break;
        case orlune::eEventLocal:
            ProcessConnectionState();
            break;
        case orlune::eEventMemoryStorage:
            ProcessDisplayOption(message);
            break;
        case orlune::eEventNetworkError:
            // The one connection is gone, and with it every later frame: the
            // picture held for it is only memory now.
            if (EndsTheConnection(message)) {
                ForgetFrame();
            }
            DispatchWhileRunning(message);
            break;
        default:
            DispatchWhileRunning(message);
            break;
    }
}

void COrluneDemoReceiverEngine::ProcessDisplayOption(const std::shared_ptr<COrluneMessageBase>& message) {
    auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(message);
    if (!event) {
        orlune::LogError("COrluneDemoReceiverEngine::ProcessDisplayOption - invalid message.");
        return;
    }
    bool show = true;
    if (!event->ReadBool(show)) {
        orlune::LogError("COrluneDemoReceiverEngine::ProcessDisplayOption - failed to read cursor option.");
        return;
    }
    Platform::Cursor::Show(show);
}

void COrluneDemoReceiverEngine::ProcessDemoActivated(const std::shared_ptr<COrluneMessageBase>& message) {
    auto activate = std::dynamic_pointer_cast<COrluneMessageDemoActivate>(message);
    if (!activate) {
        orlune::LogError("COrluneDemoReceiverEngine::ProcessDemoActivated - invalid message.");
        return;
    }
    if (!m_pTilesJoiner) {
        orlune::LogError("COrluneDemoReceiverEngine::ProcessDemoActivated - invalid tiles joiner.");
        return;
    }
    // The joiner takes the low 16 bits of each side.
    const std::uint32_t width = activate->m_nDesktopWidth & 0xFFFF;
    const std::uint32_t height = activate->m_nDesktopHeight & 0xFFFF;
    const std::size_t widthLimit = m_limits.m_nShownWidth;
    const std::size_t heightLimit = m_limits.m_nShownHeight;
    const std::uint64_t areaLimit = m_limits.m_nShownPixels;
    const bool beyondSides = widthLimit != 0 && heightLimit != 0 && (width > widthLimit || height > heightLimit);
    const bool beyondArea = areaLimit != 0 && std::uint64_t{width} * height > areaLimit;
    if (beyondSides || beyondArea) {
        m_refusalLog.Warning("COrluneDemoReceiverEngine::ProcessDemoActivated - geometry " + std::to_string(width) +
                             " x " + std::to_string(height) + " refused: a frame is at most " +
                             std::to_string(widthLimit) + " x " + std::to_string(heightLimit) + " and " +
                             std::to_string(areaLimit) + " pixels.");
        RefuseGeometry();
        return;
    }
    // The joiner checks every value; a refused geometry leaves no frame.
    const orlune::Rect clip{activate->m_nClippedRectLeft, activate->m_nClippedRectTop, activate->m_nClippedRectRight,
                            activate->m_nClippedRectBottom};
    const bool taken = m_pTilesJoiner->Init(width, height, activate->m_nDesktopOriginX, activate->m_nDesktopOriginY,
                                            activate->m_nBitsPerPixel, clip);
    m_nHeldFrameBytes.store(taken ? std::uint64_t{width} * height * 4 : 0);
    // No width is a sender with nothing to show yet, not a refusal.
    if (!taken && activate->m_nDesktopWidth != 0) {
        m_refusalLog.Warning("COrluneDemoReceiverEngine::ProcessDemoActivated - geometry " +
                             std::to_string(activate->m_nDesktopWidth) + " x " +
                             std::to_string(activate->m_nDesktopHeight) + " at " +
                             std::to_string(activate->m_nBitsPerPixel) + " bits refused.");
        RefuseGeometry();
    }
}

void COrluneDemoReceiverEngine::RefuseGeometry() {
    ForgetFrame();
    if (m_bCannotShow.exchange(true)) {
        return;
    }
    auto event =
        std::dynamic_pointer_cast<COrluneEventGlobal>(COrluneMessageFactory::CreateMessage(orlune::eEventGlobal));
    if (!event) {
        orlune::LogError("COrluneDemoReceiverEngine::RefuseGeometry - could not create event message.");
        return;
    }
    event->nType = kCannotShowEvent;
    const auto state = m_eConnectionState.load();
    if (state == orlune::eDisconnecting || state == orlune::eDisconnected) {
        return;
    }
    DispatchGlobalEvent(event);
}

void COrluneDemoReceiverEngine::ProcessDemoTile(const std::shared_ptr<COrluneMessageBase>& message) {
    auto received = std::dynamic_pointer_cast<COrluneMessageDemoTile>(message);
    if (!received || !received->m_spTile) {
        orlune::LogError("COrluneDemoReceiverEngine::ProcessDemoTile - invalid message.");
        return;
    }
    if (!m_pTilesJoiner) {
        orlune::LogError("COrluneDemoReceiverEngine::ProcessDemoTile - invalid tiles joiner.");
        return;
    }
    const IOrluneTile& source = *received->m_spTile;
    auto tile = orlune::CreateOrluneTile(orlune::eImageJpeg);
    tile->SetWidth(source.GetWidth());
    tile->SetHeight(source.GetHeight());
    tile->SetPixelDepth(source.GetPixelDepth());
    tile->SetGridRow(source.GetGridRow());
    tile->SetGridCol(source.GetGridCol());
    // The received bytes are shared, not copied.
    tile->SetPixelData(source.GetPixelData());
    m_pTilesJoiner->UpdateTile(tile);
}

void COrluneDemoReceiverEngine::ProcessDemoMoveCursor(const std::shared_ptr<COrluneMessageBase>& message) {
    auto cursor = std::dynamic_pointer_cast<COrluneMessageDemoMoveCursor>(message);
    if (!cursor) {
        orlune::LogError("COrluneDemoReceiverEngine::ProcessDemoMoveCursor - invalid message.");
        return;
    }
    const std::uint32_t origin = m_pTilesJoiner ? m_pTilesJoiner->GetOrigin() : 0;
    const auto originX = static_cast<std::int16_t>(origin & 0xFFFF);
    const auto originY = static_cast<std::int16_t>(origin >> 16);
    // 16-bit arithmetic that wraps: left of or above the origin is negative.
    cursor->m_nXPosition = static_cast<std::int16_t>(static_cast<std::uint16_t>(cursor->m_nXPosition) -
                                                     static_cast<std::uint16_t>(originX));
    cursor->m_nYPosition = static_cast<std::int16_t>(static_cast<std::uint16_t>(cursor->m_nYPosition) -
                                                     static_cast<std::uint16_t>(originY));
    const auto state = m_eConnectionState.load();
    if (state == orlune::eDisconnecting || state == orlune::eDisconnected) {
        return;
    }
    DispatchGlobalEvent(cursor);
}

void COrluneDemoReceiverEngine::ProcessDemoFrameEnd() {
    if (!m_pTilesJoiner) {
        return;
    }
    auto frame = m_pTilesJoiner->GetFrameCopy();
    if (!frame) {
        // No geometry yet (or a refused one): there is nothing to show.
        orlune::LogDebug("COrluneDemoReceiverEngine::ProcessDemoFrameEnd - no frame to hand on.");
        return;
    }
    auto event = std::dynamic_pointer_cast<COrluneEventUpdateFrame>(
        COrluneMessageFactory::CreateMessage(orlune::eEventUpdateFrame));
    if (!event) {
        orlune::LogError("COrluneDemoReceiverEngine::ProcessDemoFrameEnd - could not create event message.");
        return;
    }
    event->m_pImage = std::move(frame);
    // Handed on at once rather than queued behind what arrived since: a
    // queued copy waits behind the whole backlog, and every frame end met
    // meanwhile would add another full-screen copy.
    const auto state = m_eConnectionState.load();
    if (state == orlune::eDisconnecting || state == orlune::eDisconnected) {
        return;
    }
    DispatchGlobalEvent(event);
}
