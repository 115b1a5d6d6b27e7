#include "OrluneThumbnailReceiverEngine.h"

#include <algorithm>

#include "OrluneEventMemoryStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneNetworkConverter.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneReadOnlyMemStorage.h"
#include "OrluneTransportObject.h"

namespace {

const std::string kThumbnailReceiverClassName = "COrluneThumbnailReceiverEngine";

// The bytes of a picture up to and including its MCS id, by the picture's
// type: the header, then for a live-view frame its width and height.
constexpr std::uint32_t kHeaderSize = 11;
constexpr std::uint32_t kThumbnailIdEnd = kHeaderSize + 2;
constexpr std::uint32_t kLiveViewIdEnd = kHeaderSize + 4 + 4 + 2;

// The message type in a header; 0 when the header cannot be read.
std::uint16_t HeaderType(std::span<const std::uint8_t> header) {
    COrluneReadOnlyMemStorage storage(header.data(), static_cast<std::uint32_t>(header.size()), kHeaderSize);
    std::uint32_t signature = 0;
    std::uint32_t size = 0;
    std::uint16_t type = 0;
    if (!storage.ReadDWORD(signature) || !storage.ReadDWORD(size) || !storage.ReadWORD(type)) {
        return 0;
    }
    return type;
}

std::chrono::milliseconds AtLeast(std::chrono::milliseconds interval, std::chrono::milliseconds floor) {
    return std::max(interval, floor);
}

}  // namespace

COrluneThumbnailReceiverEngine::COrluneThumbnailReceiverEngine(std::uint16_t ownMcsId, std::uint16_t port,
                                                               std::uint8_t intervalSeconds)
    : COrluneThumbnailReceiverEngine(
          ownMcsId, port,
          AtLeast(std::chrono::seconds(intervalSeconds), orlune::limits::kThumbnailRequestMinInterval)) {}

COrluneThumbnailReceiverEngine::COrluneThumbnailReceiverEngine(std::uint16_t ownMcsId, std::uint16_t port,
                                                               std::chrono::milliseconds interval, const Limits& limits)
    : COrluneTransportEngine(ownMcsId, limits),
      m_nPort(port),
      m_interval(AtLeast(interval, std::chrono::milliseconds(1))) {}

COrluneThumbnailReceiverEngine::~COrluneThumbnailReceiverEngine() {
    ShutdownQueue();
    OnStopRequested();
    if (m_pacingThread.joinable()) {
        if (m_pacingThread.get_id() == std::this_thread::get_id()) {
            m_pacingThread.detach();
        } else {
            m_pacingThread.join();
        }
    }
}

bool COrluneThumbnailReceiverEngine::Start() {
    return StartEngine(kThumbnailReceiverClassName);
}

bool COrluneThumbnailReceiverEngine::Stop() {
    return StopEngine(kThumbnailReceiverClassName);
}

bool COrluneThumbnailReceiverEngine::Stop(std::uint16_t mcsId) {
    return RemoveTransportObjectForMCSId(orlune::eTransportObjectSend, mcsId);
}

void COrluneThumbnailReceiverEngine::SetSize(std::uint32_t width, std::uint32_t height) {
    ORLUNE_GUARDED_VOID([&] {
        auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(
            COrluneMessageFactory::CreateMessage(orlune::eEventMemoryStorage));
        if (!event) {
            orlune::LogError("COrluneThumbnailReceiverEngine::SetSize - could not create event message.");
            return;
        }
        event->WriteDWORD(width);
        event->WriteDWORD(height);
        if (!AddMessage(event)) {
            orlune::LogError("COrluneThumbnailReceiverEngine::SetSize - failed to queue message.");
        }
    });
}

// ---------------------------------------------------------------- lifecycle

void COrluneThumbnailReceiverEngine::InternalStart() {
    if (!StartSendDataEngine(m_nPort, false)) {
        MarkStartFailed();
        orlune::LogError("COrluneThumbnailReceiverEngine::InternalStart - failed to start engine.");
        // A listener that failed to start is still held; let it go so that
        // a later Start can listen again.
        StopListening();
        return;
    }
    if (!MarkConnected()) {
        // Stop came first; its event follows and tears down.
        return;
    }
    if (!m_pacingThread.joinable()) {
        m_pacingThread = std::thread([this] { DoFrameRequestThread(); });
    }
}

void COrluneThumbnailReceiverEngine::OnStopRequested() {
    std::lock_guard<std::mutex> lock(m_wakeLock);
    m_bWake = true;
    m_wakeSignal.notify_all();
}

void COrluneThumbnailReceiverEngine::InternalStop() {
    if (m_pacingThread.joinable() && m_pacingThread.get_id() != std::this_thread::get_id()) {
        m_pacingThread.join();
    }
    StopSendDataEngine(false);
    m_eConnectionState.exchange(orlune::eDisconnected);
}

void COrluneThumbnailReceiverEngine::DoFrameRequestThread() {
    ORLUNE_GUARDED_VOID([&] {
        while (m_eConnectionState.load() == orlune::eConnected) {
            auto request = std::dynamic_pointer_cast<COrluneMessageFrameRequest>(
                COrluneMessageFactory::CreateMessage(orlune::eFrameRequest));
            if (request) {
                request->m_nCx = kDefaultWidth;
                request->m_nCy = kDefaultHeight;
                request->m_nQuality = kRequestQuality;
                AddMessage(request);
            } else {
                orlune::LogError(
                    "COrluneThumbnailReceiverEngine::DoFrameRequestThread - cannot create thumbnail request message.");
            }
            std::unique_lock<std::mutex> lock(m_wakeLock);
            m_wakeSignal.wait_for(lock, m_interval, [this] { return m_bWake; });
        }
    });
}

// ---------------------------------------------------------------- queue worker

void COrluneThumbnailReceiverEngine::OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) {
    if (!message) {
        orlune::LogError("COrluneThumbnailReceiverEngine::OnProcessMessage - invalid message.");
        return;
    }
    switch (message->GetMsgType()) {
        case orlune::eFrameRequest:
            ProcessFrameRequest(message);
            break;
        case orlune::eEventLocal:
            ProcessConnectionState();
            break;
        case orlune::eEventMemoryStorage:
            ProcessMemoryStorage(message);
            break;
        default:
            DispatchWhileRunning(message);
            break;
    }
}

void COrluneThumbnailReceiverEngine::ProcessFrameRequest(const std::shared_ptr<COrluneMessageBase>& message) {
    if (m_eConnectionState.load() != orlune::eConnected) {
        return;
    }
    auto request = std::dynamic_pointer_cast<COrluneMessageFrameRequest>(message);
    if (!request) {
        orlune::LogError("COrluneThumbnailReceiverEngine::ProcessFrameRequest - invalid message.");
        return;
    }
    request->m_nCx = m_nWidth;
    request->m_nCy = m_nHeight;
    DispatchGlobalEvent(request);
}

void COrluneThumbnailReceiverEngine::ProcessMemoryStorage(const std::shared_ptr<COrluneMessageBase>& message) {
    auto event = std::dynamic_pointer_cast<COrluneEventMemoryStorage>(message);
    if (!event) {
        orlune::LogError("COrluneThumbnailReceiverEngine::ProcessMemoryStorage - invalid message.");
        return;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (event->ReadDWORD(width) && event->ReadDWORD(height)) {
        m_nWidth = width;
        m_nHeight = height;
    }
}

// ---------------------------------------------------------------- network threads

std::uint32_t COrluneThumbnailReceiverEngine::OnReceiveCompletionEvent(std::uint32_t received,
                                                                       std::span<const std::uint8_t> buffer) {
    return GetFrameBytesNeeded(received, buffer);
}

bool COrluneThumbnailReceiverEngine::BindPicture(std::uint16_t mcsId,
                                                 const std::shared_ptr<COrluneTransportObject>& object) {
    if (mcsId == 0) {
        m_refusalLog.Warning("COrluneThumbnailReceiverEngine::OnReceivedEvent - picture without MCS id dropped.");
        return false;
    }
    if (object->GetMCSId() == 0 && m_claimCheck) {
        // Checked before the bind lock: the check asks the MCS layer, whose
        // locks must never be taken under ours.
        const std::uint32_t address = object->GetRemoteAddress();
        if (!m_claimCheck(mcsId, address)) {
            m_refusalLog.Warning("COrluneThumbnailReceiverEngine::OnReceivedEvent - a connection from " +
                                 orlune::ip_address_to_string(address) + " claims MCS id " + std::to_string(mcsId) +
                                 ", which is not that address's classroom link; it is closed.");
            RemoveTransportObject(orlune::eTransportObjectSend, object);
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(m_bindLock);
    const std::uint16_t bound = object->GetMCSId();
    if (bound == mcsId) {
        return true;
    }
    if (bound != 0) {
        m_refusalLog.Warning("COrluneThumbnailReceiverEngine::OnReceivedEvent - picture claiming MCS id " +
                             std::to_string(mcsId) + " on the connection of " + std::to_string(bound) + " dropped.");
        return false;
    }
    if (const auto held = FindTransportObject(orlune::eTransportObjectSend, mcsId)) {
        // The id stays with the connection that holds it for as long as
        // that one stands: any process on the student's computer (a pupil's
        // own) may claim it, and would replace the student's pictures with
        // its own. Only a connection from the computer of the id's classroom
        // link (the claim check tied the two) takes the id again, and only
        // once the held one is lost without this side having seen it fail:
        // closed, or silent past the watch. Without the check the first
        // connection keeps the id.
        if (!m_claimCheck || held->GetRemoteAddress() != object->GetRemoteAddress() || !IsLost(*held)) {
            m_refusalLog.Warning(
                "COrluneThumbnailReceiverEngine::OnReceivedEvent - a second connection claims MCS id " +
                std::to_string(mcsId) + "; it is closed.");
            RemoveTransportObject(orlune::eTransportObjectSend, object);
            return false;
        }
        RemoveTransportObject(orlune::eTransportObjectSend, held);
    }
    object->SetMCSId(mcsId);
    return true;
}

std::chrono::milliseconds COrluneThumbnailReceiverEngine::GetPictureWatch() const {
    // A student answers every request: one that missed them all this long
    // has lost its connection, though this side may not have seen it fail.
    return m_interval * static_cast<std::chrono::milliseconds::rep>(orlune::limits::kPictureWatchRequests);
}

bool COrluneThumbnailReceiverEngine::IsLost(const COrluneTransportObject& held) const {
    if (!held.HasSocket() || held.IsClosedByUs()) {
        return true;
    }
    return std::chrono::steady_clock::now() - held.GetLastFrameTime() > GetPictureWatch();
}

std::uint32_t COrluneThumbnailReceiverEngine::GetAdmissionBytes(std::span<const std::uint8_t> header) const {
    switch (HeaderType(header)) {
        case orlune::eFrameSend:
            return kThumbnailIdEnd;
        case orlune::eLiveViewFrameSend:
            return kLiveViewIdEnd;
        default:
            return 0;
    }
}

bool COrluneThumbnailReceiverEngine::AdmitOnPrefix(std::span<const std::uint8_t> prefix,
                                                   const std::shared_ptr<COrluneTransportObject>& object) {
    if (prefix.size() < kThumbnailIdEnd) {
        return false;
    }
    // The id is the prefix's last field, whichever picture it begins.
    const std::span<const std::uint8_t> field = prefix.last(2);
    COrluneReadOnlyMemStorage storage(field.data(), 2, 2);
    std::uint16_t mcsId = 0;
    return storage.ReadWORD(mcsId) && BindPicture(mcsId, object);
}

void COrluneThumbnailReceiverEngine::OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                                                     const std::shared_ptr<COrluneTransportObject>& object) {
    ORLUNE_GUARDED_VOID([&] {
        if (!object) {
            return;
        }
        auto message = COrluneMessageFactory::CreateMessage(buffer, std::min<std::size_t>(size, buffer.size()));
        if (!message) {
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneThumbnailReceiverEngine::OnReceivedEvent - failed to create message.");
            return;
        }
        if (auto thumbnail = std::dynamic_pointer_cast<COrluneMessageFrameSend>(message)) {
            if (!BindPicture(thumbnail->m_nMCSId, object)) {
                return;
            }
            thumbnail->m_nIPAddress = object->GetRemoteAddress();
        } else if (auto frame = std::dynamic_pointer_cast<COrluneMessageLiveViewFrameSend>(message)) {
            if (!BindPicture(frame->m_nMCSId, object)) {
                return;
            }
            frame->m_nIPAddress = object->GetRemoteAddress();
        } else {
            // Only pictures travel on this channel; anything else would let
            // a student speak for the teacher.
            m_refusalLog.Warning("COrluneThumbnailReceiverEngine::OnReceivedEvent - message of type " +
                                 std::to_string(message->GetMsgType()) + " dropped.");
            return;
        }
        AddMessage(message);
    });
}

void COrluneThumbnailReceiverEngine::OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) {
    ORLUNE_GUARDED_VOID([&] {
        if (auto error = TagNetworkError(event, orlune::eThumbnailsEngine)) {
            AddMessage(error);
        }
    });
}

void COrluneThumbnailReceiverEngine::OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                                            const std::shared_ptr<COrluneTransportObject>& object) {
    ORLUNE_GUARDED_VOID([&] {
        NoteUnadmittedFailure(event, object);
        // A failed socket reads and writes nothing more: drop it now rather
        // than keeping a dead connection until the student is stopped.
        if (object) {
            RemoveTransportObject(orlune::eTransportObjectSend, object);
            // The owner checks the address against the id's link before it
            // counts the student as gone.
            if (auto error = std::dynamic_pointer_cast<COrluneEventNetworkError>(event)) {
                error->m_nRemoteAddress = object->GetRemoteAddress();
            }
        }
        OnErrorEvent(event);
    });
}

std::shared_ptr<IOrluneTransportEvents> COrluneThumbnailReceiverEngine::GetInterfaceTransportEvents() {
    auto self = weak_from_this().lock();
    return self ? std::static_pointer_cast<IOrluneTransportEvents>(self) : nullptr;
}

std::shared_ptr<IOrluneAcceptorEvents> COrluneThumbnailReceiverEngine::GetInterfaceAcceptorEvents() {
    auto self = weak_from_this().lock();
    return self ? std::static_pointer_cast<IOrluneAcceptorEvents>(self) : nullptr;
}
