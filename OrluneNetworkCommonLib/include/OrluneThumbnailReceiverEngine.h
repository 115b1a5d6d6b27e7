#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <mutex>
#include <thread>

#include "OrluneLogRateLimit.h"
#include "OrluneTransportEngine.h"

// The teacher's end of the thumbnail channel. It listens on the thumbnail
// port (one transport object per student connection), asks for thumbnails of
// the whole classroom once per interval (a frame request handed to the sinks,
// which send it over the classroom connection), and hands on the pictures the
// students send: thumbnails (41) and live-view frames (44), nothing else.
//
// A connection is bound to the MCS id of its first picture; a later picture
// that claims another id is dropped, and a connection whose first picture
// claims an id that another live connection holds is dropped as well. With a
// claim check set, a connection may bind an id only when the check accepts
// the id together with the connection's remote address (the owner compares
// it with the address of that id's classroom link); a refused claim closes
// the connection unbound, so a host elsewhere can neither hold a student's
// id nor speak for it. A second connection that claims a bound id is closed
// as well, also from the student's own computer, unless the connection that
// holds the id is lost: a connection from the computer of the id's
// classroom link then takes the id over. A connection that fails is dropped
// at once; one that stays silent past the watch (GetPictureWatch: no whole
// frame for limits::kPictureWatchRequests request intervals, though a
// student answers each request) counts as lost too. Every picture handed on
// carries the remote address of its connection. A connection whose socket fails is closed and dropped, and
// the failure is handed on (source eThumbnailsEngine, generator = the
// connection's MCS id, remote address = the connection's).
//
// Threads: the owner calls Start, Stop, Stop(mcsId) and SetSize; the queue
// worker handles requests, sizes and the dispatch; the pacing thread only
// queues requests; the network threads only frame, build and queue. Once Stop
// has begun nothing more is handed to the sinks.
class COrluneThumbnailReceiverEngine : public COrluneTransportEngine,
                                       public std::enable_shared_from_this<COrluneThumbnailReceiverEngine> {
public:
    static constexpr std::uint32_t kDefaultWidth = 300;
    static constexpr std::uint32_t kDefaultHeight = 170;
    static constexpr std::uint16_t kRequestQuality = 70;

    // Whether a connection from address (IPv4, network byte order) may speak
    // for mcsId. Called on the network threads, never under the engine's
    // locks.
    using ClaimCheck = std::function<bool(std::uint16_t mcsId, std::uint32_t address)>;

    // intervalSeconds is the pause between two frame requests; 0 is taken
    // as 1 (limits::kThumbnailRequestMinInterval), so the pacing never spins.
    COrluneThumbnailReceiverEngine(std::uint16_t ownMcsId, std::uint16_t port, std::uint8_t intervalSeconds);
    // The same with a pause of any length (at least 1 ms) and other bounds
    // on connections not admitted yet, for tests.
    COrluneThumbnailReceiverEngine(std::uint16_t ownMcsId, std::uint16_t port, std::chrono::milliseconds interval,
                                   const Limits& limits = {});
    ~COrluneThumbnailReceiverEngine() override;

    bool Start();
    bool Stop();
    // Closes and drops the connection of that student; true also when there
    // is none.
    bool Stop(std::uint16_t mcsId);
    // The size of later frame requests, taken over on the queue worker.
    void SetSize(std::uint32_t width, std::uint32_t height);
    // Set once before Start; without one every first claim is taken.
    void SetClaimCheck(ClaimCheck check) { m_claimCheck = std::move(check); }

    std::uint16_t GetPort() const { return m_nPort; }
    // How long a bound connection may stay without a whole frame before it
    // counts as lost.
    std::chrono::milliseconds GetPictureWatch() const;

    std::uint32_t OnReceiveCompletionEvent(std::uint32_t received, std::span<const std::uint8_t> buffer) override;
    void OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                         const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override;
    void OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) override;
    std::shared_ptr<IOrluneTransportEvents> GetInterfaceTransportEvents() override;
    std::shared_ptr<IOrluneAcceptorEvents> GetInterfaceAcceptorEvents() override;

protected:
    void InternalStart() override;
    void InternalStop() override;
    void OnStopRequested() override;
    // A connection is admitted on its first picture, as soon as the
    // picture's MCS id has arrived and is bound to the connection.
    std::uint32_t GetAdmissionBytes(std::span<const std::uint8_t> header) const override;
    bool AdmitOnPrefix(std::span<const std::uint8_t> prefix,
                       const std::shared_ptr<COrluneTransportObject>& object) override;

private:
    void DoFrameRequestThread();
    void ProcessFrameRequest(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessMemoryStorage(const std::shared_ptr<COrluneMessageBase>& message);
    // Binds object to the picture's MCS id or checks it against the bound
    // one; false when the picture must be dropped.
    bool BindPicture(std::uint16_t mcsId, const std::shared_ptr<COrluneTransportObject>& object);
    // Whether held, which holds an id, is closed or silent past the watch.
    bool IsLost(const COrluneTransportObject& held) const;

    const std::uint16_t m_nPort;
    const std::chrono::milliseconds m_interval;
    // Written before Start only, then read on the network threads.
    ClaimCheck m_claimCheck;
    // Read and written on the queue worker only.
    std::uint32_t m_nWidth = kDefaultWidth;
    std::uint32_t m_nHeight = kDefaultHeight;
    std::thread m_pacingThread;
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_bWake = false;  // under m_wakeLock
    // What a connection that never joined, or a student, provokes at will.
    mutable COrluneLogRateLimit m_refusalLog;
    // Serialises binding, so two connections cannot claim one id at once.
    std::mutex m_bindLock;
};
