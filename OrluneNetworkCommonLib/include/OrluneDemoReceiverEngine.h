#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "OrluneDemoData.h"
#include "OrluneLogRateLimit.h"
#include "OrluneTransportEngine.h"

class CTilesJoiner;

// The connecting end of the demo channel: opens one TCP connection to a demo
// sender, introduces itself with a connect request (94: own MCS id, demo
// id), rebuilds the sender's screen from the activations (53) and tiles (56)
// it receives, and hands its sinks a finished frame (210, the event owning a
// copy of the visible picture) at every frame end (55) that has a frame to
// show, and every cursor position (54) made relative to the sender's desktop
// origin, both in stream order as they are handled. Connection errors reach the sinks as network errors (source
// eDemoEngine); the engine's state does not change by them. Messages of any
// other type are dropped: nothing a sender says reaches the sinks unchecked.
//
// Received messages wait for the queue worker; when more than the backlog
// limit (Limits::m_nBacklogBytes) waits, the sender outruns this side's
// decoding beyond catching up: the connection is closed and the sinks get a
// network error (eReceive, eNoBufferSpace) instead of memory growing
// without bound.
//
// A sender's geometry beyond the shown-frame limit, on a side or in its
// area, is refused like an invalid one, and the frame held so far is
// forgotten; since nothing would be shown, the sinks are told once with a
// global event (kCannotShowEvent), so that the owner can end the demo here
// rather than show a black screen.
//
// A connection that stays silent, or stops in the middle of a message, for
// longer than the socket time-out is closed (the sinks get the time-out as a
// network error): a sender streams at least one frame end a tick, so such a
// sender is gone or hostile, and it must not hold the connection and the
// picture.
//
// It also shows the local mouse cursor for the full-screen display option
// and hides it for the others; stopping (from Connecting too) shows it
// again.
//
// Threads: the owner calls Start, Stop and SetDisplayOption; the queue
// worker decodes, joins and calls the sinks; the network threads frame,
// build messages and queue them. Stop waits for the queue worker, so it is
// never called from a sink callback. Once Stop has begun nothing more is
// handed to the sinks.
class COrluneDemoReceiverEngine : public COrluneTransportEngine,
                                  public std::enable_shared_from_this<COrluneDemoReceiverEngine> {
public:
    // The engine's bounds; tests give their own.
    struct Limits {
        // Received bytes that may wait for the queue worker.
        std::uint64_t m_nBacklogBytes = orlune::limits::kDemoReceiveBacklogBytes;
        // The largest sender geometry taken: width x height on the sides (0
        // x 0 sets no side bound) and pixels in all (0 sets none); what is
        // left unbound only the tile joiner's own limits hold.
        //
        // A demo is shown scaled to fit the receiver's screens, however
        // small they are, so a sender's geometry is bounded only by what a
        // real screen can be: its sides as the wire carries them (16 bits;
        // the tile joiner holds each to its own side limit), and a joined
        // frame of limits::kDemoShownFrameBytes at four bytes a pixel. Each
        // frame held costs that several times over (the joiner's frame, the
        // copy on its way, the one on screen). 7680 x 4320, the largest
        // single screen in use, takes 127 MiB; the budget leaves room for a
        // row of screens side by side (six of 3840 x 2160).
        std::size_t m_nShownWidth = orlune::limits::kDemoShownSide;
        std::size_t m_nShownHeight = orlune::limits::kDemoShownSide;
        std::uint64_t m_nShownPixels = orlune::limits::kDemoShownFrameBytes / 4;
    };

    // senderIp in network byte order, senderPort in host order.
    COrluneDemoReceiverEngine(std::uint16_t ownMcsId, std::uint32_t senderIp, std::uint16_t senderPort,
                              std::uint32_t demoId);
    COrluneDemoReceiverEngine(std::uint16_t ownMcsId, std::uint32_t senderIp, std::uint16_t senderPort,
                              std::uint32_t demoId, const Limits& limits);
    ~COrluneDemoReceiverEngine() override;

    bool Start();
    bool Stop();
    // Shows the local cursor for eFullScreen, hides it for any other option;
    // applied in queue order, or at once when the queue has stopped.
    bool SetDisplayOption(IDemoData::eDisplayOption option);

    std::uint32_t GetDemoId() const { return m_nDemoId; }
    // The code of the global event (no message attached) by which the
    // engine tells its sinks, once, that it cannot show the sender's screen:
    // the geometry was refused, so nothing would ever be drawn.
    static constexpr std::uint32_t kCannotShowEvent = 3;
    // Whether that has been reported.
    bool CannotShow() const { return m_bCannotShow.load(); }
    // The bytes of the sender's picture held now (the joiner's frame); none
    // before a geometry, after a refused one, once the connection failed,
    // closed or timed out, and once stopped.
    std::uint64_t GetHeldFrameBytes() const { return m_nHeldFrameBytes.load(); }

    void OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object, bool& startReceiving) override;
    std::uint32_t OnReceiveCompletionEvent(std::uint32_t received, std::span<const std::uint8_t> buffer) override;
    void OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                         const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override;
    void OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) override;
    std::shared_ptr<IOrluneTransportEvents> GetInterfaceTransportEvents() override;

protected:
    void InternalStart() override;
    void InternalStop() override;
    // Makes a new, empty tile joiner (replacing any earlier one).
    void CreateTilesJoiner();
    // Lets go of the joiner's frame (queue worker).
    void ForgetFrame();
    // Whether a network-error event means the connection carries nothing
    // more.
    static bool EndsTheConnection(const std::shared_ptr<COrluneMessageBase>& message);

private:
    void SendDemoConnectRequest(const std::shared_ptr<COrluneTransportObject>& object);
    void ProcessDisplayOption(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoActivated(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoTile(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoMoveCursor(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoFrameEnd();
    // Forgets the frame and, the first time, tells the sinks that the
    // sender's screen cannot be shown (queue worker).
    void RefuseGeometry();
    // Queues a received message within the backlog limit; false when the
    // limit would be passed.
    bool QueueReceived(const std::shared_ptr<COrluneMessageBase>& message, std::uint32_t size);
    // The connection outran the queue worker: closes it and tells the sinks.
    void DropOverrunConnection();

    const std::uint32_t m_nSenderIPAddress;
    const std::uint16_t m_nSenderPort;
    const std::uint32_t m_nDemoId;
    // Used on the queue worker only (or by Stop's fallback once the worker
    // has ended).
    std::unique_ptr<CTilesJoiner> m_pTilesJoiner;

    const Limits m_limits;
    std::atomic<bool> m_bCannotShow{false};
    std::atomic<std::uint64_t> m_nHeldFrameBytes{0};
    // What a sender provokes at will.
    mutable COrluneLogRateLimit m_refusalLog;
    // The sizes of the received messages waiting in the queue, in queue
    // order, and their sum.
    std::mutex m_backlogLock;
    std::deque<std::uint32_t> m_deqBacklog;
    std::uint64_t m_nBacklogBytes = 0;
    bool m_bOverrun = false;
};
