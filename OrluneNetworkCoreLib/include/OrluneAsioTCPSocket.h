#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "OrluneAsioReadBuffer.h"
#include "OrluneBaseSocket.h"
#include "OrluneNetworkCoreLimits.h"
#include "OrluneTCPSendQueue.h"
#include "OrluneTCPSendWatch.h"

// One IPv4 TCP connection on the I/O layer, outgoing (Connect) or accepted by
// the TCP listener (OnAccept).
//
// Framing is paced by the sink: before every chunk of a message the socket
// asks OnReceiveCompletion how many bytes the message still needs and hands
// it no more than that, so a message never takes bytes of the next one. The
// whole message reaches OnDataReceived at offset 0 of the buffer. A sink that
// asks for nothing at the start of a message (or a sink that is gone) stops
// the reading; a message larger than kReadBufferSize is reported as eReceive
// with eMessageSize and also stops it. Either way the owner closes.
//
// Reading runs ahead of the framing: one read takes what the kernel has (up
// to the free read-ahead space, which starts at kInitialReadAhead and grows
// for large messages, after one to room for kLargeReadsAhead more like it,
// up to kMaxReadAhead), and the messages are framed from
// there. The chunks the sink sees are what it asked for, cut short only where
// the bytes that have arrived end. Nothing is zero-filled: an idle connection
// costs its untouched read-ahead space and an empty message.
//
// A sink that takes views (IOrluneSocketEvents::TakesViews) has its messages
// framed where they lie in the read-ahead space, which then grows to hold a
// whole message, up to kReadBufferSize; it sees the same completions and
// messages, without the copy into a message of their own that other sinks
// get.
//
// The sink is taken once per read completion and held to its end; within it
// only a sink that AdviseListener put in place is taken again, as the next
// message starts. A sink let go of by its owner alone is seen at the next
// completion.
//
// Sends are queued (COrluneTCPSendQueue, which gathers and coalesces them
// into batches) and written first in, first out, one write in flight. While
// writes run, the send time-out is kept on the oldest send the peer has not
// acknowledged whole (COrluneTCPSendWatch): the system's own buffer may hold
// several sends and wake the writer long after the peer took them, so what
// the peer acknowledged is asked of the system as writes complete and as a
// time-out falls due, and a send the peer took meanwhile lets the next one
// be timed from there instead of failing the connection. Each
// storage is followed by its OnDataSent, in order. After a failed write the queue is
// dropped and Send answers false; the failure reaches the sink only after
// every storage of an earlier Send has been let go. The owner's Close cuts
// the write in flight, reported as eSend once, unless the system had taken
// that write whole: a completion that merely runs after the close reports
// nothing.
//
// What the queue may hold is bounded in bytes of memory (each storage
// counted by what it keeps, not what it sends, from its Send until its
// OnDataSent, after which the socket lets go of it): a Send that would pass
// the bound fails the connection as a failed write does, with eSend and
// eNoBufferSpace, reported once; the queue is dropped at once, the write
// the peer stopped is let go of when the owner closes.
//
// Reads and writes are run chunk by chunk here rather than by asio's
// composed operations, so that every chunk is started under the socket lock
// and never races the close.
class COrluneAsioTCPSocket : public COrluneBaseSocket, public std::enable_shared_from_this<COrluneAsioTCPSocket> {
public:
    // The largest message the socket frames.
    static constexpr std::uint32_t kReadBufferSize = orlune::limits::kTcpMessageBytes;
    static constexpr std::size_t kInitialReadAhead = orlune::limits::kTcpReadAheadBytes;
    static constexpr std::size_t kMaxReadAhead = orlune::limits::kTcpMaxReadAheadBytes;
    // How many messages like the last large one the read-ahead grows for.
    static constexpr std::size_t kLargeReadsAhead = orlune::limits::kTcpLargeReadsAhead;
    // The send queue's batches and bound, as the queue has them.
    static constexpr std::size_t kMaxGather = COrluneTCPSendQueue::kMaxGather;
    static constexpr std::uint32_t kCoalesceBytes = COrluneTCPSendQueue::kCoalesceBytes;
    static constexpr std::size_t kMaxGatherBytes = COrluneTCPSendQueue::kMaxGatherBytes;
    static constexpr std::uint64_t kDefaultMaxQueuedBytes = COrluneTCPSendQueue::kDefaultMaxQueuedBytes;

    using AcceptHandler = std::function<void(const boost::system::error_code&)>;

    explicit COrluneAsioTCPSocket(boost::asio::io_context& ioService);
    ~COrluneAsioTCPSocket() override;

    // ip in network byte order, port in host order; true when the connect
    // was started (its outcome arrives as OnConnect or an eConnect report;
    // once the owner has closed the socket, at most the report that the
    // connect was aborted).
    bool Connect(std::uint32_t ip, std::uint16_t port) override;
    // Returns at once; the descriptor is closed later on the strand.
    bool Close() override;
    bool IsOpen() const override;
    // Queues the storage's written bytes; true when queued.
    bool Send(const std::shared_ptr<COrluneBaseStorage>& storage) override;
    // Writes the storage's bytes on the calling thread, bypassing the queue.
    bool SendSync(const std::shared_ptr<COrluneBaseStorage>& storage) override;
    std::uint32_t GetIPAddress(bool remote) const override;
    // Keep-alive probes after seconds of silence, one every fifth of that,
    // and the system's user time-out at twice seconds, which also bounds
    // data the peer never acknowledges. Seconds above kMaxPeerSeconds count
    // as that.
    bool WatchPeer(std::uint32_t seconds) override;
    static constexpr std::uint32_t kMaxPeerSeconds = orlune::limits::kPeerWatchMost.count();
    bool LimitQueuedBytes(std::uint64_t bytes) override;
    bool ShareQueuedBytes(const std::shared_ptr<COrluneQueuedBytesBudget>& budget) override;

    // For the listener, before anyone else holds the socket: accepts the next
    // connection of acceptor into this socket. Until OnAccept the socket
    // stays eClosed, but Close already closes the accepted descriptor.
    void AsyncAccept(boost::asio::ip::tcp::acceptor& acceptor, AcceptHandler handler);
    // The accepted connection is ready and its sink attached: the socket is
    // connected and starts reading. True when reading started; false also
    // when the socket was closed in the meantime.
    bool OnAccept();

    // For tests: how many reads the socket has started.
    std::uint64_t GetReadCount() const { return m_nReads.load(std::memory_order_relaxed); }
    // For tests: the bytes the queued and written storages hold, and what
    // they held when the queue last refused a send over its bound.
    std::uint64_t GetQueuedBytes() const;
    std::uint64_t GetHeldAtRefusal() const { return m_sendQueue.GetHeldAtRefusal(); }
    // For tests: sets the system's send buffer of the connection, as it
    // stays on a slow link, where loopback would grow it to megabytes.
    bool SetSendBufferForTests(int bytes);

private:
    using Timer = boost::asio::steady_timer;
    using Ticks = Timer::duration::rep;
    using SendEntry = COrluneTCPSendQueue::Entry;
    using QueueResult = COrluneTCPSendQueue::PushResult;

    // The message being framed; only the reading chain touches it.
    struct ReadState {
        // Set as the message starts when the sink takes views: the message
        // is then the first m_nInPlace bytes of the read buffer, otherwise
        // m_vecMessage.
        bool m_bViews = false;
        std::uint32_t m_nInPlace = 0;
        std::vector<std::uint8_t> m_vecMessage;
        std::uint32_t m_nNeeded = 0;
        std::uint32_t m_nTimeout = 0;
        // The size of the message delivered last.
        std::size_t m_nLastSize = 0;
        // Set once the message had to wait for a read: its time-out is
        // watched.
        bool m_bWatched = false;
        std::chrono::steady_clock::time_point m_started;
    };

    // A time-out of the reading or the writing chain: when it falls due (0
    // for none, in ticks of the timer's clock) and one timer, whose wait
    // ends at m_nArmed (0 for no wait). The chain moves or clears the due
    // time for every message without touching the timer; the timer, once
    // expired, reports the time-out if it is due by then, waits again for a
    // later one, or rests. That spares a timer set and cancelled (a wake-up
    // of another worker for the cancellation) per message. The timer is
    // used under the socket lock.
    struct Deadline {
        explicit Deadline(boost::asio::io_context& ioService) : m_timer(ioService) {}
        Timer m_timer;
        std::atomic<Ticks> m_nDue{0};
        std::atomic<Ticks> m_nArmed{0};
    };
    using Expired = void (COrluneAsioTCPSocket::*)(const boost::system::error_code&);

    // The sink as one read or write completion sees it, with the socket as
    // the sink is handed it; both let go of as the completion ends.
    struct SinkHold {
        std::shared_ptr<IOrluneSocketEvents> m_spSink;
        std::shared_ptr<COrluneBaseSocket> m_spSocket;
        std::uint64_t m_nVersion = kNoSinkVersion;
    };

    // The write in flight; it travels with the write's completion.
    struct WriteState {
        COrluneTCPSendQueue::Batch m_batch;
    };

    void OnConnect(const boost::system::error_code& error);
    // Takes the addresses of the connection just made, under the socket
    // lock; one it cannot learn stays 0 and is asked of the system later.
    void RememberAddresses();
    // Writes go out at once instead of waiting for the peer's acknowledgement.
    void DisableSendDelay();

    // Reading. StartReading begins at a message boundary with nothing
    // buffered; Receive starts the next message; Frame hands the buffered
    // bytes to the sink and answers whether more must be read; ReadMore
    // takes the socket lock. The completions run without it.
    bool StartReading();
    bool Receive(SinkHold& hold);
    bool Frame(SinkHold& hold);
    void ReadMore(SinkHold& hold);
    void OnRead(const boost::system::error_code& error, std::size_t bytes);
    std::uint32_t OnReceiveCompletion(const boost::system::error_code& error, SinkHold& hold);
    // Ends the message: delivers it unless there is an error or the socket
    // closed, then starts the next one. True when reading goes on.
    bool OnReceive(const boost::system::error_code& error, SinkHold& hold);
    // The sink for the next call, taken again only when it was replaced.
    const std::shared_ptr<IOrluneSocketEvents>& Sink(SinkHold& hold) const;
    void OnFramingError(std::uint32_t needed);
    // The bytes of the message being framed so far.
    std::uint32_t Received() const;
    void OnReceiveTimedOut(const boost::system::error_code& error);

    // Writing. Write runs on the strand or after the previous write, with
    // that write's state let go of its storages (its lists' room is reused);
    // it and WriteChunk take the socket lock; the completions run without it.
    // continuing: called by the chain itself after a batch, rather than to
    // start a new chain.
    void Write(WriteState state, bool continuing = false);
    void WriteChunk(WriteState state);
    void OnWriteChunk(WriteState state, const boost::system::error_code& error, std::size_t bytes);
    void OnSendFailed(const boost::system::error_code& error, WriteState& state);
    // Releases the storages of the ended write and reports eSend on the
    // strand.
    void ReportSendFailure(const boost::system::error_code& error, WriteState& state, bool report);
    // Lets go of the write's storages and of what they counted.
    void ReleaseWrite(WriteState& state);
    // A Send passed the bound (or the shared budget) and so failed the
    // connection: the queue is dropped and the failure reported.
    void OnQueueOverLimit(std::uint64_t queued, std::uint32_t refused, bool budget);
    std::uint64_t GetMaxQueuedBytes() const;
    void OnSendTimedOut(const boost::system::error_code& error);
    // Under the socket lock, while the write chain runs: drops the sends
    // the peer has acknowledged and times the oldest one left from now when
    // it was not timed yet. True when that is a send other than the one
    // timed before, or none is left.
    bool FollowAcknowledged();
    // Under the socket lock: how much of the stream the peer acknowledged;
    // false when the system does not tell, and acked is then what it took
    // in.
    bool GetAcknowledged(std::uint64_t& acked);
    // Under the socket lock: the system's count of bytes the peer
    // acknowledged on the connection (its handshake included).
    std::optional<std::uint64_t> ReadAcknowledged();

    void OnClose();

    // The send queue's functions, as m_sendQueue has them (see there).
    QueueResult Deque_PushBack(SendEntry entry, bool& startWrite, std::uint64_t& queued) {
        return m_sendQueue.PushBack(std::move(entry), startWrite, queued);
    }
    bool Deque_GetBatch(COrluneTCPSendQueue::Batch& batch) { return m_sendQueue.GetBatch(batch); }
    bool Deque_Clear(bool failed) { return m_sendQueue.Clear(failed); }
    void Deque_Release(std::uint64_t held) { m_sendQueue.Release(held); }

    // The deadline falls due at due (from now on, for seconds; none for 0)
    // and expired runs then unless it is moved or cleared before.
    void Watch(Deadline COrluneAsioTCPSocket::*which, Timer::time_point due, Expired expired);
    void WatchSend(std::uint32_t seconds);
    static void Unwatch(Deadline& deadline) { deadline.m_nDue.store(0); }
    // Under the socket lock: starts the timer's wait for the due time unless
    // a wait ends before it.
    void Arm(Deadline COrluneAsioTCPSocket::*which, Expired expired);
    void OnDeadline(Deadline COrluneAsioTCPSocket::*which, Expired expired, const boost::system::error_code& error);
    // Under the socket lock, as the connection closes: clears the deadline
    // and ends the timer's wait.
    void StopWatching(Deadline& deadline);

    void HandleNetworkError(orlune::NetworkErrorCategory category, const boost::system::error_code& error);
    std::string GetSocketInfo() const;

    mutable std::recursive_mutex m_lock;
    // Keeps the I/O layer running for as long as the socket lives.
    const std::shared_ptr<void> m_spLayerHold;
    boost::asio::ip::tcp::socket m_socket;
    COrluneAsioReadBuffer m_readBuffer;
    ReadState m_read;
    Deadline m_readDeadline;
    Deadline m_sendDeadline;
    std::atomic<std::uint64_t> m_nReads{0};
    boost::asio::strand<boost::asio::io_context::executor_type> m_strand;
    COrluneTCPSendQueue m_sendQueue;
    // Under the socket lock: the sends the peer has not acknowledged whole,
    // the bytes of the stream written so far, and the system's count of
    // acknowledged bytes as the connection was made.
    COrluneTCPSendWatch m_sendWatch;
    std::uint64_t m_nWritten = 0;
    std::optional<std::uint64_t> m_nAckedAtStart;
    // Mirrors whether m_socket holds a descriptor, for IsOpen without the lock.
    std::atomic<bool> m_bDescriptorOpen{false};
    // Set by the owner's Close, until a new Connect.
    std::atomic<bool> m_bClosedByOwner{false};
    // The connection's addresses in network byte order, 0 while unknown;
    // under the socket lock.
    std::uint32_t m_nRemoteAddress = 0;
    std::uint32_t m_nLocalAddress = 0;
};
