#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "OrluneTransportEngine.h"

class CScreenThumbnailer;
class OrluneImage;

// The student's end of the thumbnail channel. It opens one TCP connection to
// the teacher's thumbnail listener and only writes to it: a first thumbnail
// of 300 x 170 at quality 70 as soon as the connection stands, then one
// thumbnail (41) per frame request (40) at the requested size and quality,
// and, while a live view runs, live-view frames (44) of the main display at
// its native size from a thread of its own.
//
// Pictures never exceed the main display's native size: a larger box (up to
// 30000 x 30000) gives the native picture, a side of 0 means native, and a
// side above 30000 is refused. Quality above 100 counts as 100. A live view
// waits at least limits::kLiveViewMinInterval between frames and captures
// nothing while limits::kPicturesInFlight pictures are still unwritten, so a
// slow teacher never makes frames pile up, nor while no connection stands.
//
// Lifecycle: Start (from Disconnected) connects on the queue worker; the
// engine is Connected once the connection stands. Stop (from Connecting or
// Connected) ends the live view, closes the connection and waits for the
// worker. One engine serves one classroom connection: when its picture
// connection fails once it stood, the engine stays Connected, drops the
// pictures meanwhile, and opens the connection again at the next frame
// request, which its first thumbnail then answers. A first connect that
// fails (nothing listening yet) is tried again the same way; the engine
// stays Connecting until one stands. The teacher asks often
// enough that no other pace is needed, and one that keeps refusing is
// tried no more often than it asks.
//
// Threads: the owner calls Start, Stop, RequestUpdate, EnableLiveView and
// DisableLiveView one at a time. The queue worker captures and encodes
// thumbnails, starts and joins the live-view thread and writes every
// picture; the network threads only queue; the live-view thread captures,
// encodes and queues. Network errors go to the sinks (source
// eThumbnailsEngine) from the worker.
class COrluneThumbnailSenderEngine : public COrluneTransportEngine,
                                     public std::enable_shared_from_this<COrluneThumbnailSenderEngine> {
public:
    static constexpr std::uint32_t kFirstWidth = 300;
    static constexpr std::uint32_t kFirstHeight = 170;
    static constexpr std::uint16_t kFirstQuality = 70;

    // ip in network byte order, port in host order.
    COrluneThumbnailSenderEngine(std::uint16_t ownMcsId, std::uint32_t teacherIp, std::uint16_t port);
    ~COrluneThumbnailSenderEngine() override;

    bool Start();
    bool Stop();
    // Queues a frame request (40) while Connected; drops it (true) otherwise.
    bool RequestUpdate(const std::shared_ptr<COrluneMessageBase>& request);
    // Queues a live-view start while Connecting or Connected (its frames
    // flow while the connection stands); true without effect otherwise.
    bool EnableLiveView(std::uint32_t compression, std::uint32_t maxFps);
    void DisableLiveView();

    // How a live-view request maps to JPEG quality and the wait between
    // frames: compression 0-5 in steps of 20, above that the quality itself
    // (at most 100); 1000 / fps ms, 100 ms for fps 0, never below
    // limits::kLiveViewMinInterval.
    static std::uint8_t LiveViewQuality(std::uint32_t compression);
    static std::chrono::milliseconds LiveViewInterval(std::uint32_t maxFps);

    bool IsLiveViewRunning() const { return m_bLiveViewStarted.load(); }

    // The JPEG picture a frame request of width x height at quality gets:
    // the main display fitted into the box (never enlarged; a side of 0
    // means native size), quality above 100 taken as 100. False when the
    // screen cannot be captured or encoded.
    static bool MakeThumbnail(CScreenThumbnailer& thumbnailer, std::uint16_t width, std::uint16_t height,
                              std::uint32_t quality, OrluneImage& jpeg);

    void OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object, bool& startReceiving) override;
    void OnSentEvent(const std::shared_ptr<COrluneBaseStorage>& storage,
                     const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override;
    // The failed connection is closed and dropped, and counts as lost.
    void OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) override;
    std::shared_ptr<IOrluneTransportEvents> GetInterfaceTransportEvents() override;

protected:
    void InternalStart() override;
    void InternalStop() override;

private:
    bool SendThumbnail(std::uint32_t width, std::uint32_t height, std::uint32_t quality);
    void ProcessFrameRequest(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessMemoryStorage(const std::shared_ptr<COrluneMessageBase>& message);
    // Whether a live view may start: the engine is started and not stopping.
    bool AcceptsLiveView() const;
    void StartLiveViewThread(std::uint8_t quality, std::chrono::milliseconds interval);
    void StopLiveViewThread();
    void DoLiveViewThread(std::uint16_t mcsId, std::uint8_t quality, std::chrono::milliseconds interval);
    // Queues a picture for the worker to write, counting it as in flight.
    bool QueuePicture(const std::shared_ptr<COrluneMessageBase>& picture);
    // One picture less in flight (written, or never to be written).
    void ReleasePicture();
    bool QueueLiveViewEvent(std::uint32_t kind, std::uint32_t compression, std::uint32_t maxFps, const char* operation);
    // Whether a frame request is handled: the connection stands, or was
    // lost, or its first connect failed.
    bool TakesRequests() const;
    // On the worker: a new connection in place of the lost one.
    void Reconnect();
    // Writes a picture on the connection, or drops it when there is none.
    void WritePicture(const std::shared_ptr<COrluneMessageBase>& picture);

    // Where the picture connection is.
    enum LinkState : int { eLinkConnecting, eLinkUp, eLinkLost };

    const std::uint32_t m_nTeacherIP;
    const std::uint16_t m_nThumbnailPort;
    std::atomic<bool> m_bLiveViewStarted{false};
    // Started and joined on the queue worker only.
    std::thread m_thLiveView;
    std::mutex m_liveViewLock;
    std::condition_variable m_cvLiveView;
    // Made and released on the queue worker; never used elsewhere. Its
    // buffers serve every thumbnail of a connection.
    std::unique_ptr<CScreenThumbnailer> m_spThumbnailer;
    std::atomic<std::uint32_t> m_nPicturesInFlight{0};
    std::atomic<int> m_eLink{eLinkConnecting};
};
