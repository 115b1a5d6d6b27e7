#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "OrluneTransportEngine.h"

class CTilesProvider;
class COrluneMemStorage;
class IOrluneTile;

// The sending end of the demo channel: streams this machine's screen to any
// number of demo receivers over TCP.
//
// It listens on its port; a connection is admitted by its first message, a
// connect request (94) naming this engine's demo id, and is closed when that
// first message is anything else or names another demo. A repeated connect
// request of an admitted receiver is ignored. A newly admitted receiver gets
// an activation (53) and the whole screen alone at the next tick; the others
// see nothing of its arrival. Once per frame interval (100 ms, SetFPS 1..30) a tick sends
// every receiver the changed tiles (56), an activation first when the
// picture's width or height changed, the cursor (54) relative to the display
// at m_nCursorDisplayIndex (-30, -30 when it is elsewhere) and a frame end
// (55). Each message of a tick is serialised once and the same bytes are
// queued on every receiver.
//
// Flow control: at most one tick waits in the queue. A receiver that has not
// taken the whole of its last frame yet is sent nothing until it has, then
// it is resynchronised alone (activation and every tile of the current
// screen) and follows the ticks again: a slow link gets fewer frames, never
// a queue of old pictures ahead of the current one. A receiver whose connection
// fails, or to which a send fails, is closed and dropped at once; the others
// get the rest of the tick. Its failure still reaches the sinks (source
// eDemoEngine). Receivers say nothing after their connect request, so the
// socket time-out's receive wait counts as a failure only for a connection
// not yet admitted.
//
// Sinks get exactly three kinds of item: the start announcement (a global
// event of type 2, carrying the demo-start message given to the
// constructor) once the engine listens, network errors, and once, when a
// grabbed screen has grown beyond what the tiles can cover (more than 127 of
// them a side), a global event kScreenTooLargeEvent. From then on the engine
// grabs and sends nothing; ending the demo is the owner's, from its own
// thread (Stop cannot run in a sink callback).
//
// Threads: the owner calls Start, Stop, Stop(mcsId), SetFPS, SetGrabbingSources
// and writes m_nCursorDisplayIndex; the queue worker grabs, encodes and
// sends; the update thread only queues ticks; the network threads frame,
// admit and queue. Stop waits for the queue worker, so it is never called
// from a sink callback.
class COrluneDemoSenderEngine : public COrluneTransportEngine,
                                public std::enable_shared_from_this<COrluneDemoSenderEngine> {
public:
    static constexpr std::uint16_t kTileSide = 64;
    static constexpr std::uint8_t kJpegQuality = 75;
    // The cursor position sent while the cursor is not on the demoed display.
    static constexpr std::int16_t kCursorElsewhere = -30;
    // The code of the update tick among the engine's local events.
    static constexpr std::uint32_t kUpdateTick = 1;
    // The global event type that tells the sinks the screen grew beyond the
    // tiles; distinct from the demo receiver's own events, since the
    // teacher's connector hears both kinds of engine.
    static constexpr std::uint32_t kScreenTooLargeEvent = 4;

    COrluneDemoSenderEngine(std::uint16_t ownMcsId, std::uint16_t port, std::uint32_t demoId,
                            const std::shared_ptr<COrluneMessageBase>& demoStartMessage);
    ~COrluneDemoSenderEngine() override;

    // Whether a screen of width x height can be sent as tiles at all; one
    // beyond the grid's bound is refused up front rather than left to send
    // nothing.
    static bool CanSendScreen(std::uint32_t width, std::uint32_t height);

    bool Start();
    bool Stop();
    // Closes and drops the connection of that receiver; true also when there
    // is none.
    bool Stop(std::uint16_t mcsId);
    // fps is kept to 1..30; the interval applies from the next start of the
    // update thread.
    void SetFPS(std::uint8_t fps);
    std::uint8_t GetFPS() const;
    // The displays to send, side by side, from the next tick; must follow
    // Start (handled in queue order). False when it could not be queued.
    bool SetGrabbingSources(const std::vector<std::uint32_t>& displayIds);

    std::uint16_t GetPort() const { return m_nListenPort; }
    std::uint32_t GetDemoId() const { return m_nDemoId; }

    // The index of the demoed display among the active ones.
    std::atomic<std::uint8_t> m_nCursorDisplayIndex{0};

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
    // A receiver that is not admitted yet may send its connect request only.
    std::uint32_t GetAdmissionBytes(std::span<const std::uint8_t> header) const override;

private:
    using Receivers = std::vector<std::shared_ptr<COrluneTransportObject>>;
    using TileBytes = std::map<const IOrluneTile*, std::shared_ptr<COrluneMemStorage>>;

    void ProcessEventLocal(const std::shared_ptr<COrluneMessageBase>& message);
    void ProcessDemoConnectRequest();
    void ProcessGrabbingSources(const std::shared_ptr<COrluneMessageBase>& message);
    void StartDemoUpdateThread();
    void StopDemoUpdateThread();
    void DoDemoUpdateThread(std::uint16_t interval);

    // One tick.
    void SendDemoUpdate();
    // Tells the sinks, once, that a screen of that size cannot be sent, and
    // stops the ticks' grabbing and sending.
    void RefuseScreen(std::uint32_t width, std::uint32_t height);
    // Splits the admitted receivers into those that follow the ticks and
    // those to resynchronise: newcomers, and those held back that have taken
    // their last frame since.
    void ClassifyReceivers(Receivers& current, Receivers& resync);
    // Replaces the cells of the current screen by the tick's tiles.
    void RememberTiles(const std::vector<std::shared_ptr<IOrluneTile>>& tiles, bool gridChanged);
    bool SendDemoActivate(Receivers& receivers);
    bool SendDemoTiles(const std::vector<std::shared_ptr<IOrluneTile>>& tiles, Receivers& receivers,
                       TileBytes& serialised);
    bool SendCursorPos(Receivers& receivers);
    bool SendDemoFrameEnd(Receivers& receivers);
    // Queues storage on every receiver; one whose send fails is closed,
    // dropped from the engine and from receivers.
    void SendToReceivers(const std::shared_ptr<COrluneMemStorage>& storage, Receivers& receivers);
    bool SendMessageToReceivers(const COrluneMessageBase& message, Receivers& receivers);

    const std::uint16_t m_nListenPort;
    const std::uint32_t m_nDemoId;
    // Used on the queue worker only (or by Stop's fallback once the worker
    // has ended).
    std::unique_ptr<CTilesProvider> m_pTilesProvider;
    std::atomic<std::uint16_t> m_nFrameInterval{static_cast<std::uint16_t>(orlune::limits::kDemoFrameInterval.count())};
    std::thread m_updateThread;
    std::mutex m_updateLock;
    std::condition_variable m_updateCondition;
    bool m_bWake = false;  // under m_updateLock
    std::shared_ptr<COrluneMessageBase> m_pDemoStartMessage;

    // The queue worker's own: set once a grabbed screen could not be cut
    // into tiles; the ticks then do nothing until the owner stops the demo.
    bool m_bScreenRefused = false;
    // Set while a tick waits in the queue.
    std::atomic<bool> m_bTickPending{false};
    // The queue worker's own: the last tile sent for every cell of the grid
    // (row by row), and the receivers held back.
    std::vector<std::shared_ptr<IOrluneTile>> m_vecScreenTiles;
    std::uint32_t m_nGridColumns = 0;
    std::set<std::weak_ptr<COrluneTransportObject>, std::owner_less<std::weak_ptr<COrluneTransportObject>>>
        m_setHeldBack;
    // Receivers admitted since the last tick: marked by the network threads,
    // taken by the queue worker. At most the admitted receivers.
    std::mutex m_newcomersLock;
    std::set<std::weak_ptr<COrluneTransportObject>, std::owner_less<std::weak_ptr<COrluneTransportObject>>>
        m_setNewcomers;
};
