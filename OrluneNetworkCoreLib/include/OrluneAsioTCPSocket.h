#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "OrluneAsioReadBuffer.h"
#include "OrluneAsioWriteBuffer.h"
#include "OrluneBaseSocket.h"

// One IPv4 TCP connection on the I/O layer, outgoing (Connect) or accepted by
// the TCP listener (OnAccept).
//
// Framing is paced by the sink: before every chunk of a message the socket
// asks OnReceiveCompletion how many bytes the message still needs and reads
// no more than that, so it never takes bytes of the next message. The whole
// message reaches OnDataReceived at offset 0 of the read buffer. A sink that
// asks for nothing at the start of a message (or a sink that is gone) stops
// the reading; a message that would not fit the read buffer is reported as
// eReceive with eMessageSize and also stops it. Either way the owner closes.
//
// Sends are queued and written first in, first out, one write in flight,
// each followed by OnDataSent. After a failed write the queue is dropped and
// Send answers false; the failure reaches the sink only after every storage
// of an earlier Send has been let go.
//
// Reads and writes are run chunk by chunk here rather than by asio's
// composed operations, so that every chunk is started under the socket lock
// and never races the close.
class COrluneAsioTCPSocket : public COrluneBaseSocket, public std::enable_shared_from_this<COrluneAsioTCPSocket> {
public:
    static constexpr std::uint32_t kReadBufferSize = 0x200000;

    using AcceptHandler = std::function<void(const boost::system::error_code&)>;

    explicit COrluneAsioTCPSocket(boost::asio::io_context& ioService);
    ~COrluneAsioTCPSocket() override;

    // ip in network byte order, port in host order; true when the connect
    // was started (its outcome arrives as OnConnect or an eConnect report).
    bool Connect(std::uint32_t ip, std::uint16_t port) override;
    // Returns at once; the descriptor is closed later on the strand.
    bool Close() override;
    bool IsOpen() const override;
    // Queues the storage's written bytes; true when queued.
    bool Send(const std::shared_ptr<COrluneBaseStorage>& storage) override;
    // Writes the storage's bytes on the calling thread, bypassing the queue.
    bool SendSync(const std::shared_ptr<COrluneBaseStorage>& storage) override;
    std::uint32_t GetIPAddress(bool remote) const override;

    // For the listener, before anyone else holds the socket: accepts the next
    // connection of acceptor into this socket. Until OnAccept the socket
    // stays eClosed, but Close already closes the accepted descriptor.
    void AsyncAccept(boost::asio::ip::tcp::acceptor& acceptor, AcceptHandler handler);
    // The accepted connection is ready and its sink attached: the socket is
    // connected and starts reading. True when reading started; false also
    // when the socket was closed in the meantime.
    bool OnAccept();

private:
    using Timer = boost::asio::steady_timer;
    // The storage to send and the socket's time-out when Send was called.
    using SendEntry = std::pair<std::shared_ptr<COrluneBaseStorage>, std::uint32_t>;

    // One message being read.
    struct ReadState {
        std::shared_ptr<COrluneAsioReadBuffer> m_spBuffer;
        std::uint32_t m_nBytes = 0;
        std::shared_ptr<Timer> m_spTimer;
    };

    // One queued storage being written.
    struct WriteState {
        COrluneAsioWriteBuffer m_buffer;
        const std::uint8_t* m_pData = nullptr;
        std::uint32_t m_nSize = 0;
        std::uint32_t m_nWritten = 0;
        std::shared_ptr<Timer> m_spTimer;
    };

    void OnConnect(const boost::system::error_code& error);

    // Reading. Receive and ReadChunk take the socket lock; the completions
    // run without it.
    bool Receive();
    void ReadChunk(ReadState state, std::uint32_t bytes);
    void OnReadChunk(ReadState state, const boost::system::error_code& error, std::size_t bytes);
    std::uint32_t OnReceiveCompletion(const boost::system::error_code& error, const ReadState& state);
    void OnReceive(const boost::system::error_code& error, ReadState& state);
    void OnFramingError(ReadState& state, std::uint32_t needed);
    void OnReceiveTimedOut(const boost::system::error_code& error);

    // Writing. SendImpl and the eSend report run on the strand; Write and
    // WriteChunk take the socket lock; the completions run without it.
    void SendImpl(SendEntry entry);
    void Write();
    void WriteChunk(WriteState state);
    void OnWriteChunk(WriteState state, const boost::system::error_code& error, std::size_t bytes);
    void OnSend(const boost::system::error_code& error, WriteState& state);
    // Releases the storage of the ended write and reports eSend on the
    // strand, behind every SendImpl already waiting there.
    void ReportSendFailure(const boost::system::error_code& error, WriteState& state);
    void OnSendTimedOut(const boost::system::error_code& error);

    void OnClose();

    // The send queue, each under the queue lock. PushBack refuses the entry
    // once a write failed; startWrite tells whether no write is in flight.
    bool Deque_PushBack(SendEntry entry, bool& startWrite);
    bool Deque_GetFirstPair(SendEntry& entry);
    // True when the queue is empty afterwards.
    bool Deque_PopFront();
    // Drops every entry; with failed set, later Sends are refused.
    void Deque_Clear(bool failed);

    // A one-shot timer due in seconds whose expiry or cancellation runs
    // handler; empty for 0 seconds.
    std::shared_ptr<Timer> MakeTimer(std::uint32_t seconds,
                                     void (COrluneAsioTCPSocket::*handler)(const boost::system::error_code&));
    static void CancelTimer(const std::shared_ptr<Timer>& timer);

    void HandleNetworkError(orlune::NetworkErrorCategory category, const boost::system::error_code& error);
    std::string GetSocketInfo() const;

    mutable std::recursive_mutex m_lock;
    boost::asio::ip::tcp::socket m_socket;
    std::shared_ptr<COrluneAsioReadBuffer> m_spReadBuffer;
    boost::asio::strand<boost::asio::io_context::executor_type> m_strand;
    std::deque<SendEntry> m_deqSendQueue;
    std::mutex m_queueLock;
    // Mirrors whether m_socket holds a descriptor, for IsOpen without the lock.
    std::atomic<bool> m_bDescriptorOpen{false};
    // Set when a queued write failed; cleared by a new connection.
    std::atomic<bool> m_bWriteFailed{false};
};
