#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <span>
#include <mutex>

#include "OrluneTilesTypes.h"
#include "OrluneTransportEngine.h"

class CTilesProvider;
class IOrluneTile;

// The student's end of remote control. It listens on a port and serves one
// peer, the teacher, whose address the owner names with SetPeerAddress:
// connections from any other address are closed at once.
//
// The first connection accepted (the input connection) is never written to;
// the input events (73) the peer sends on it are handed to the sinks, and
// nothing else the peer sends is. The next connection (the stream
// connection) receives the screen: an activate message (74) with the
// geometry, one update-tiles message (72) per changed 64 x 64 JPEG tile
// (quality 75) and a frame end (75), at most one frame per 100 ms. Every
// stream connection accepted starts from a fresh grid (74 and every tile)
// and replaces, and closes, the one before; an input connection that has
// failed is replaced by the next connection. So at most two connections
// live at a time.
//
// A frame is skipped while anything of the previous one is still unwritten,
// so a slow peer gets fewer frames instead of a growing send queue. A frame
// with nothing changed is a 75 alone.
//
// Connection errors go to the sinks as network-error events (source
// eRemoteControlEngine); the failed connection is closed. A receive wait
// that runs out is no error: the teacher never writes on the stream
// connection and is often idle on the input one, so both stay open.
//
// Threads: the owner calls the start and stop operations; the queue worker
// runs the frame loop (one chain of frame tasks) and never takes the
// engine lock; network threads accept, frame and hand on input. The stop
// joins the worker (the frame in progress finishes first; its pause is cut
// short) and closes both connections: nothing is sent after it returns. The
// engine lock is never held while the listener starts or stops.
class COrluneRemoteControlEngine : public COrluneTransportEngine,
                                   public std::enable_shared_from_this<COrluneRemoteControlEngine> {
public:
    static constexpr std::uint16_t kTileSize = 64;
    static constexpr std::uint8_t kTileQuality = 75;

    explicit COrluneRemoteControlEngine(std::uint16_t ownMcsId);
    ~COrluneRemoteControlEngine() override;

    // The only address (IPv4, network byte order) served; 0, the initial
    // value, serves nobody.
    void SetPeerAddress(std::uint32_t ip) { m_nPeerAddress.store(ip); }

    // port in network byte order, as the start message carries it. False
    // when the port cannot be listened on, and for a second start.
    bool StartRemoteControlEngineSender(std::uint16_t port);
    bool StopRemoteControlEngineSender();
    // The receiving mode: one outgoing connection whose messages all go to
    // the sinks (ip in network order, port in host order).
    bool StartRemoteControlEngineReceiver(std::uint32_t ip, std::uint16_t port);
    bool StopRemoteControlEngineReceiver();

    // One frame to the stream connection; the worker runs it, and
    // benchmarks call it directly. The pause after it is not part of it.
    bool ExecuteTask();

    void OnAccept(const std::shared_ptr<COrluneBaseSocket>& socket) override;
    void OnConnectedEvent(const std::shared_ptr<COrluneTransportObject>& object, bool& startReceiving) override;
    void OnReceivedEvent(std::uint32_t size, std::span<const std::uint8_t> buffer,
                         const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnSentEvent(const std::shared_ptr<COrluneBaseStorage>& storage,
                     const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnErrorEvent(const std::shared_ptr<COrluneMessageBase>& event) override;
    void OnConnectionErrorEvent(const std::shared_ptr<COrluneMessageBase>& event,
                                const std::shared_ptr<COrluneTransportObject>& object) override;
    void OnProcessMessage(const std::shared_ptr<COrluneMessageBase>& message) override;
    std::shared_ptr<IOrluneTransportEvents> GetInterfaceTransportEvents() override;
    std::shared_ptr<IOrluneAcceptorEvents> GetInterfaceAcceptorEvents() override;

private:
    // Queues the next frame task of the one chain.
    bool StartProcessTasks();
    void PauseAfterFrame(std::chrono::steady_clock::time_point frameStart);
    bool SendActivate(const std::shared_ptr<COrluneTransportObject>& stream, const DemoFrameSize& size);
    bool SendTile(const std::shared_ptr<COrluneTransportObject>& stream,
                  const std::vector<std::shared_ptr<IOrluneTile>>& tiles);
    bool SendFrameEnd(const std::shared_ptr<COrluneTransportObject>& stream);
    bool SendToStream(const std::shared_ptr<COrluneTransportObject>& stream,
                      const std::shared_ptr<COrluneMessageBase>& message);
    std::shared_ptr<COrluneTransportObject> GetStreamConnection();
    bool IsInputConnection(const std::shared_ptr<COrluneTransportObject>& object);

    // Guards the two connection fields.
    std::recursive_mutex m_engineMutex;
    // Used on the queue worker only (and by ExecuteTask's direct callers
    // while no worker runs).
    std::unique_ptr<CTilesProvider> m_spTilesProvider;
    std::shared_ptr<COrluneTransportObject> m_spFirstConnection;
    std::shared_ptr<COrluneTransportObject> m_spStreamConnection;
    // The stream connection, for matching write completions without a lock.
    std::atomic<const COrluneTransportObject*> m_pStreamKey{nullptr};
    std::atomic<std::uint32_t> m_nStreamInFlight{0};
    std::atomic<std::uint32_t> m_nPeerAddress{0};
    std::atomic<bool> m_bResetGrid{false};
    std::atomic<bool> m_bChainRunning{false};
    std::atomic<bool> m_bServing{false};
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bReceiverMode{false};
    std::mutex m_pauseLock;
    std::condition_variable m_pauseSignal;
    bool m_bStopping = false;  // under m_pauseLock
};
