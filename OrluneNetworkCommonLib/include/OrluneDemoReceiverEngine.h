#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <mutex>

#include "OrluneDemoData.h"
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
// limit (kDefaultBacklogLimit bytes) waits, the sender outruns this side's
// decoding beyond catching up: the connection is closed and the sinks get a
// network error (eReceive, eNoBufferSpace) instead of memory growing
// without bound.
//
// A sender's geometry larger than the shown-frame limit (when its owner set
// one) is refused like an invalid one, and the frame held so far is
// forgotten: nothing is shown until an acceptable geometry comes.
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
    static constexpr std::uint64_t kDefaultBacklogLimit = 64u << 20;

    // senderIp in network byte order, senderPort in host order.
    COrluneDemoReceiverEngine(std::uint16_t ownMcsId, std::uint32_t senderIp, std::uint16_t senderPort,
                              std::uint32_t demoId);
    ~COrluneDemoReceiverEngine() override;

    bool Start();
    bool Stop();
    // Shows the local cursor for eFullScreen, hides it for any other option;
    // applied in queue order, or at once when the queue has stopped.
    bool SetDisplayOption(IDemoData::eDisplayOption option);

    std::uint32_t GetDemoId() const { return m_nDemoId; }
    void SetBacklogLimit(std::uint64_t bytes) { m_nBacklogLimit.store(bytes); }
    // The largest sender geometry taken, on each side; 0 x 0 (the default)
    // leaves only the tile joiner's own limits. Set before Start.
    void SetShownFrameLimit(std::uint32_t width, std::uint32_t height) {
        m_nShownWidthLimit.store(width);
        m_nShownHeightLimit.store(height);
    }

    void OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object, bool& startReceiving) override;
    std::uint32_t OnReceiveCompletionEvent(std::uint32_t received, std::span<const std::uint8_t> buffer) override;
    void OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                         const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override;
    void OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) override;
    std::shared_ptr<IOrluneTransportEvents> GetInterfaceTransportEvents() override;

protected:
    void InternalStart() override;
    void InternalStop() override;
    // Makes a new, empty tile joiner (replacing any earlier one).
    void CreateTilesJoiner();

private:
    void SendDemoConnectRequest(const std::shared_ptr<COrluneTransportObject>& object);
    void ProcessDisplayOption(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoActivated(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoTile(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoMoveCursor(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoFrameEnd();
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

    std::atomic<std::uint64_t> m_nBacklogLimit{kDefaultBacklogLimit};
    std::atomic<std::uint32_t> m_nShownWidthLimit{0};
    std::atomic<std::uint32_t> m_nShownHeightLimit{0};
    // The sizes of the received messages waiting in the queue, in queue
    // order, and their sum.
    std::mutex m_backlogLock;
    std::deque<std::uint32_t> m_deqBacklog;
    std::uint64_t m_nBacklogBytes = 0;
    bool m_bOverrun = false;
};
