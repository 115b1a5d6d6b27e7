#include "OrluneThumbnailSenderEngine.h"

#include <algorithm>

#include "DisplayCommon.h"
#include "OrluneEventMemoryStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneImage.h"
#include "OrluneLogger.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneTransportObject.h"
#include "ScreenThumbnailer.h"

namespace {

const std::string kThumbnailSenderClassName = "COrluneThumbnailSenderEngine";

enum LiveViewKind : std::uint32_t {
    eLiveViewOn = 0,
    eLiveViewOff = 1,
};

// The teacher takes a picture message of at most kMaxFrameSize bytes and
// drops the whole connection for a larger one; this leaves room for the
// header and the fields before the picture.
constexpr std::uint32_t kMaxPictureBytes = COrluneTransportEngine::kMaxFrameSize - 64;

bool FitsOneMessage(const OrluneImage& jpeg, const char* operation) {
    if (jpeg.GetPixelData()->GetLength() <= kMaxPictureBytes) {
        return true;
    }
    orlune::LogWarning(std::string("COrluneThumbnailSenderEngine::") + operation + " - picture of " +
                       std::to_string(jpeg.GetPixelData()->GetLength()) + " bytes too large to send; dropped.");
    return false;
}

// Clamped before narrowing: 300 is 100, not 44.
std::uint8_t ClampQuality(std::uint32_t quality) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(quality, 100));
}

}  // namespace

COrluneThumbnailSenderEngine::COrluneThumbnailSenderEngine(std::uint16_t ownMcsId, std::uint32_t teacherIp,
                                                           std::uint16_t port)
    : COrluneTransportEngine(ownMcsId), m_nTeacherIP(teacherIp), m_nThumbnailPort(port) {}

COrluneThumbnailSenderEngine::~COrluneThumbnailSenderEngine() {
    ShutdownQueue();
    StopLiveViewThread();
}

// ---------------------------------------------------------------- owner

bool COrluneThumbnailSenderEngine::Start() {
    return StartEngine(kThumbnailSenderClassName);
}

bool COrluneThumbnailSenderEngine::Stop() {
    // The teardown on the worker joins the live view before it closes the
    // connection.
    return StopEngine(kThumbnailSenderClassName);
}

bool COrluneThumbnailSenderEngine::RequestUpdate(const std::shared_ptr<COrluneMessageBase>& request) {
    return ORLUNE_GUARDED(false, [&] {
        if (!TakesRequests()) {
            orlune::LogDebug("COrluneThumbnailSenderEngine::RequestUpdate - drop request because current state is " +
                             to_string());
            return true;
        }
        return AddMessage(request);
    });
}

bool COrluneThumbnailSenderEngine::TakesRequests() const {
    // A first connect that failed (the teacher's picture port not open yet)
    // leaves the engine connecting: it is tried again at the next request,
    // as a lost connection is.
    const auto state = m_eConnectionState.load();
    return state == orlune::eConnected || (state == orlune::eConnecting && m_eLink.load() == eLinkLost);
}

bool COrluneThumbnailSenderEngine::EnableLiveView(std::uint32_t compression, std::uint32_t maxFps) {
    return ORLUNE_GUARDED(false, [&] {
        // The teacher may ask before the picture connection stands: the
        // student joined, but its connect is still under way. The start is
        // kept, and its frames flow once the connection stands.
        if (!AcceptsLiveView()) {
            orlune::LogDebug("COrluneThumbnailSenderEngine::EnableLiveView - current state is " + to_string());
            return true;
        }
        return QueueLiveViewEvent(eLiveViewOn, compression, maxFps, "EnableLiveView");
    });
}

bool COrluneThumbnailSenderEngine::AcceptsLiveView() const {
    const auto state = m_eConnectionState.load();
    return state == orlune::eConnecting || state == orlune::eConnected;
}

void COrluneThumbnailSenderEngine::DisableLiveView() {
    ORLUNE_GUARDED_VOID([&] { QueueLiveViewEvent(eLiveViewOff, 0, 0, "DisableLiveView"); });
}

bool COrluneThumbnailSenderEngine::QueueLiveViewEvent(std::uint32_t kind, std::uint32_t compression,
                                                      std::uint32_t maxFps, const char* operation) {
    auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(
        COrluneMessageFactory::CreateMessage(orlune::eEventMemoryStorage));
    if (!event) {
        orlune::LogError(kThumbnailSenderClassName + "::" + operation + " - could not create memory event message.");
        return false;
    }
    event->m_nType = kind;
    if (kind == eLiveViewOn) {
        event->WriteItem(compression);
        event->WriteItem(maxFps);
    }
    return AddMessage(event);
}

std::uint8_t COrluneThumbnailSenderEngine::LiveViewQuality(std::uint32_t compression) {
    if (compression <= 5) {
        return static_cast<std::uint8_t>(compression * 100 / 5);
    }
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(compression, 100));
}

std::chrono::milliseconds COrluneThumbnailSenderEngine::LiveViewInterval(std::uint32_t maxFps) {
    const std::chrono::milliseconds interval =
        maxFps == 0 ? orlune::limits::kLiveViewDefaultInterval : std::chrono::milliseconds(1000 / maxFps);
    return std::max(interval, orlune::limits::kLiveViewMinInterval);
}

// ---------------------------------------------------------------- worker

void COrluneThumbnailSenderEngine::InternalStart() {
    m_spThumbnailer = std::make_unique<CScreenThumbnailer>();
    m_eLink.store(eLinkConnecting);
    if (!StartReceiveDataEngine(m_nTeacherIP, m_nThumbnailPort, false, 0)) {
        m_spThumbnailer.reset();
        FlushTransportObjects(orlune::eTransportObjectReceive);
        MarkStartFailed();
        orlune::LogError("COrluneThumbnailSenderEngine::InternalStart - failed to start engine.");
    }
}

void COrluneThumbnailSenderEngine::InternalStop() {
    StopLiveViewThread();
    StopReceiveDataEngine(false);
    m_spThumbnailer.reset();
    m_eConnectionState.exchange(orlune::eDisconnected);
}

void COrluneThumbnailSenderEngine::OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    if (!message) {
        orlune::LogError("COrluneThumbnailSenderEngine::OnProcessMessage - invalid message.");
        return;
    }
    switch (message->GetMsgType()) {
        case orlune::eFrameRequest:
            ProcessFrameRequest(message);
            break;
        case orlune::eFrameSend:
        case orlune::eLiveViewFrameSend:
            WritePicture(message);
            break;
        case orlune::eEventLocal:
            ProcessConnectionState();
            break;
        case orlune::eEventMemoryStorage:
            ProcessMemoryStorage(message);
            break;
        default:
            DispatchGlobalEvent(message);
            break;
    }
}

void COrluneThumbnailSenderEngine::WritePicture(const std::shared_ptr<COrluneMessageBase>& picture) {
    if (m_eLink.load() != eLinkUp) {
        // Never written, so never reported as sent.
        ReleasePicture();
        ORLUNE_LOG_LIMITED(orlune::eInfo,
                           "COrluneThumbnailSenderEngine::OnProcessMessage - no connection to the "
                           "teacher; " +
                               picture->GetMessageName() + " message dropped.");
        return;
    }
    if (!SendData(orlune::eTransportObjectReceive, picture)) {
        ReleasePicture();
        ORLUNE_LOG_LIMITED(orlune::eError, "COrluneThumbnailSenderEngine::OnProcessMessage - cannot send " +
                                               picture->GetMessageName() + " message over network.");
    }
}

void COrluneThumbnailSenderEngine::Reconnect() {
    int expected = eLinkLost;
    if (!m_eLink.compare_exchange_strong(expected, eLinkConnecting)) {
        return;
    }
    ORLUNE_LOG_LIMITED(orlune::eInfo,
                       "COrluneThumbnailSenderEngine::ProcessFrameRequest - the connection to the "
                       "teacher was lost; connecting again.");
    // What is left of the lost one is closed, so that it reports nothing more.
    FlushTransportObjects(orlune::eTransportObjectReceive);
    if (!StartReceiveDataEngine(m_nTeacherIP, m_nThumbnailPort, false, 0)) {
        FlushTransportObjects(orlune::eTransportObjectReceive);
        m_eLink.store(eLinkLost);
        ORLUNE_LOG_LIMITED(orlune::eWarning,
                           "COrluneThumbnailSenderEngine::ProcessFrameRequest - cannot connect to the teacher again; "
                           "tried again at the next request.");
    }
}

void COrluneThumbnailSenderEngine::ProcessFrameRequest(const std::shared_ptr<COrluneMessageBase>& message) {
    if (!TakesRequests()) {
        orlune::LogDebug("COrluneThumbnailSenderEngine::ProcessFrameRequest - drop request because current state is " +
                         to_string());
        return;
    }
    if (m_eLink.load() != eLinkUp) {
        // The new connection's first thumbnail answers this request.
        Reconnect();
        return;
    }
    auto request = std::dynamic_pointer_cast<COrluneMessageFrameRequest>(message);
    if (!request) {
        orlune::LogError("COrluneThumbnailSenderEngine::ProcessFrameRequest - message is null.");
        return;
    }
    SendThumbnail(request->m_nCx, request->m_nCy, request->m_nQuality);
}

bool COrluneThumbnailSenderEngine::SendThumbnail(std::uint32_t width, std::uint32_t height, std::uint32_t quality) {
    return ORLUNE_GUARDED(false, [&] {
        if (width > orlune::limits::kThumbnailRequestSide || height > orlune::limits::kThumbnailRequestSide) {
            orlune::LogError("COrluneThumbnailSenderEngine::SendThumbnail - invalid dimensions Width: " +
                             std::to_string(width) + ", Height: " + std::to_string(height));
            return false;
        }
        if (!m_spThumbnailer ||
            !m_spThumbnailer->Capture(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height))) {
            orlune::LogError("COrluneThumbnailSenderEngine::SendThumbnail - unable to capture the screen.");
            return false;
        }
        OrluneImage jpeg(orlune::eImageJpeg);
        if (!m_spThumbnailer->Encode(ClampQuality(quality), jpeg)) {
            orlune::LogError("COrluneThumbnailSenderEngine::SendThumbnail - jpeg compression failed.");
            return false;
        }
        if (!FitsOneMessage(jpeg, "SendThumbnail")) {
            return false;
        }
        auto thumbnail = std::dynamic_pointer_cast<COrluneMessageFrameSend>(
            COrluneMessageFactory::CreateMessage(orlune::eFrameSend));
        if (!thumbnail) {
            return false;
        }
        thumbnail->m_nMCSId = GetOwnMCSId();
        thumbnail->SetImageBuffer(jpeg.GetPixelData());
        return QueuePicture(thumbnail);
    });
}

bool COrluneThumbnailSenderEngine::MakeThumbnail(CScreenThumbnailer& thumbnailer, std::uint16_t width,
                                                 std::uint16_t height, std::uint32_t quality, OrluneImage& jpeg) {
    return ORLUNE_GUARDED(false, [&] { return thumbnailer.Make(width, height, ClampQuality(quality), jpeg); });
}

bool COrluneThumbnailSenderEngine::QueuePicture(const std::shared_ptr<COrluneMessageBase>& picture) {
    m_nPicturesInFlight.fetch_add(1);
    if (!AddMessage(picture)) {
        ReleasePicture();
        return false;
    }
    return true;
}

void COrluneThumbnailSenderEngine::ReleasePicture() {
    auto inFlight = m_nPicturesInFlight.load();
    while (inFlight > 0 && !m_nPicturesInFlight.compare_exchange_weak(inFlight, inFlight - 1)) {
    }
}

void COrluneThumbnailSenderEngine::ProcessMemoryStorage(const std::shared_ptr<COrluneMessageBase>& message) {
    auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(message);
    if (!event) {
        orlune::LogError("COrluneThumbnailSenderEngine::ProcessMemoryStorage - invalid message.");
        return;
    }
    if (event->m_nType == eLiveViewOn) {
        if (!AcceptsLiveView()) {
            // Its start failed, or a stop is under way: there is nothing to
            // send the frames on.
            orlune::LogDebug("COrluneThumbnailSenderEngine::ProcessMemoryStorage - LiveView not started; state is " +
                             to_string());
            return;
        }
        if (m_bLiveViewStarted.load()) {
            orlune::LogDebug("COrluneThumbnailSenderEngine::ProcessMemoryStorage - LiveView already started.");
            return;
        }
        std::uint32_t compression = 0;
        std::uint32_t maxFps = 0;
        if (!event->ReadItem(compression) || !event->ReadItem(maxFps)) {
            orlune::LogError("COrluneThumbnailSenderEngine::ProcessMemoryStorage - invalid message.");
            return;
        }
        StartLiveViewThread(LiveViewQuality(compression), LiveViewInterval(maxFps));
    } else if (event->m_nType == eLiveViewOff) {
        if (!m_bLiveViewStarted.load()) {
            orlune::LogDebug("COrluneThumbnailSenderEngine::ProcessMemoryStorage - LiveView already stopped.");
        }
        StopLiveViewThread();
    }
}

// ---------------------------------------------------------------- live view

void COrluneThumbnailSenderEngine::StartLiveViewThread(std::uint8_t quality, std::chrono::milliseconds interval) {
    // A thread that ended by itself has cleared the flag but is still to be
    // joined before its successor starts.
    StopLiveViewThread();
    m_bLiveViewStarted.store(true);
    m_thLiveView =
        std::thread([this, mcsId = GetOwnMCSId(), quality, interval] { DoLiveViewThread(mcsId, quality, interval); });
}

void COrluneThumbnailSenderEngine::StopLiveViewThread() {
    {
        std::lock_guard<std::mutex> lock(m_liveViewLock);
        m_bLiveViewStarted.store(false);
        m_cvLiveView.notify_all();
    }
    if (m_thLiveView.joinable() && m_thLiveView.get_id() != std::this_thread::get_id()) {
        m_thLiveView.join();
    }
}

void COrluneThumbnailSenderEngine::DoLiveViewThread(std::uint16_t mcsId, std::uint8_t quality,
                                                    std::chrono::milliseconds interval) {
    ORLUNE_GUARDED_VOID([&] {
        CScreenThumbnailer thumbnailer;
        bool tooLargeLogged = false;
        while (m_bLiveViewStarted.load()) {
            // A teacher that reads slowly gets fewer frames, not a backlog;
            // without a connection, none at all.
            if (m_eLink.load() == eLinkUp && m_nPicturesInFlight.load() < orlune::limits::kPicturesInFlight) {
                if (!thumbnailer.Capture(0, 0)) {
                    orlune::LogError("COrluneThumbnailSenderEngine::DoLiveViewThread - unable to capture the screen.");
                    break;
                }
                const OrluneImage& raw = thumbnailer.GetPicture();
                OrluneImage jpeg(orlune::eImageJpeg);
                if (!thumbnailer.Encode(quality, jpeg)) {
                    orlune::LogError("COrluneThumbnailSenderEngine::DoLiveViewThread - jpeg compression failed.");
                    break;
                }
                // Skipped, not ended: the screen may soon compress better.
                // Said once per live view.
                const bool fits = tooLargeLogged ? jpeg.GetPixelData()->GetLength() <= kMaxPictureBytes
                                                 : FitsOneMessage(jpeg, "DoLiveViewThread");
                tooLargeLogged = tooLargeLogged || !fits;
                auto frame = fits ? std::dynamic_pointer_cast<COrluneMessageLiveViewFrameSend>(
                                        COrluneMessageFactory::CreateMessage(orlune::eLiveViewFrameSend))
                                  : nullptr;
                if (frame) {
                    frame->m_nWidth = raw.GetWidth();
                    frame->m_nHeight = raw.GetHeight();
                    frame->m_nMCSId = mcsId;
                    frame->SetImageBuffer(jpeg.GetPixelData());
                    QueuePicture(frame);
                }
            }
            std::unique_lock<std::mutex> lock(m_liveViewLock);
            m_cvLiveView.wait_for(lock, interval, [this] { return !m_bLiveViewStarted.load(); });
        }
    });
    // A live view that ended by itself must not look running: the next
    // start would otherwise be refused and send nothing.
    m_bLiveViewStarted.store(false);
}

// ---------------------------------------------------------------- network threads

void COrluneThumbnailSenderEngine::OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object,
                                                    bool& startReceiving) {
    ORLUNE_GUARDED_VOID([&] {
        startReceiving = false;
        if (!object) {
            return;
        }
        object->SetAdmissionState(orlune::eTransportObjectAdmitted);
        m_eLink.store(eLinkUp);
        // Connected already when this connection replaces a lost one.
        if (!MarkConnected() && m_eConnectionState.load() != orlune::eConnected) {
            return;  // a stop came first
        }
        // The first thumbnail is made on the worker, not on this shared
        // network thread.
        auto request = std::dynamic_pointer_cast<COrluneMessageFrameRequest>(
            COrluneMessageFactory::CreateMessage(orlune::eFrameRequest));
        if (request) {
            request->m_nCx = kFirstWidth;
            request->m_nCy = kFirstHeight;
            request->m_nQuality = kFirstQuality;
            AddMessage(request);
        }
    });
}

void COrluneThumbnailSenderEngine::OnSentEvent(const std::shared_ptr<COrluneBaseStorage>& /*storage*/,
                                               const std::shared_ptr<COrluneTransportObject>& /*object*/) {
    ReleasePicture();
}

void COrluneThumbnailSenderEngine::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto error = TagNetworkError(event, orlune::eThumbnailsEngine)) {
            AddMessage(error);
        }
    });
}

void COrluneThumbnailSenderEngine::OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                                          const std::shared_ptr<COrluneTransportObject>& object) {
    ORLUNE_GUARDED_VOID([&] {
        // Closed on our side, a connection reports nothing more: this is the
        // current one. It carries nothing any more, and what it held unwritten
        // is gone with it.
        if (object) {
            RemoveTransportObject(orlune::eTransportObjectReceive, object);
        }
        m_eLink.store(eLinkLost);
        m_nPicturesInFlight.store(0);
        OnErrorEvent(event);
    });
}

std::shared_ptr<IOrluneTransportEvents> COrluneThumbnailSenderEngine::GetInterfaceTransportEvents() {
    auto self = weak_from_this().lock();
    if (!self) {
        orlune::LogError(
            "COrluneThumbnailSenderEngine::GetInterfaceTransportEvents - engine not owned by a shared "
            "pointer.");
        return nullptr;
    }
    return std::static_pointer_cast<IOrluneTransportEvents>(self);
}
