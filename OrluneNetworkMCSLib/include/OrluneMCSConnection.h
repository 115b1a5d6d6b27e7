#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "OrluneNetworkErrors.h"
#include "OrluneSocketEvents.h"

class COrluneBaseSocket;
class COrluneBaseStorage;
class COrluneMessageBase;
class COrluneQueuedBytesBudget;
class IOrluneMCSConnectionEvents;

// One MCS link: the TCP socket to one peer node and the link's MCS address.
// As the socket's sink it cuts the byte stream into messages and reports
// them, every written message and every network error to its own sink.
// Always owned by a shared pointer; the creator registers it with the
// socket's AdviseListener.
class COrluneMCSConnection : public IOrluneSocketEvents, public std::enable_shared_from_this<COrluneMCSConnection> {
public:
    // Each link's socket holds at most limits::kMcsLinkQueuedBytes of
    // queued sends before the link fails (eSend): no message of a link is
    // larger than the 2 MiB a reader frames, and a lesson queues a few
    // kilobytes to each node at a time.
    //
    // The budget every link of the top shares in this process, so that no
    // number of links or addresses grows the teacher by more than a few tens
    // of megabytes (each link alone could hold its bound: 64 links from one
    // address were a gigabyte). One address's share is one link's bound, so
    // that a single link, or a school's thirty students behind one address,
    // meets no new limit; two addresses' shares are the budget, and a third
    // address that holds no more than its even part still goes on for one
    // share more (see COrluneQueuedBytesBudget).
    static const std::shared_ptr<COrluneQueuedBytesBudget>& GetLinksBudget();

    COrluneMCSConnection(const std::shared_ptr<IOrluneMCSConnectionEvents>& events,
                         const std::shared_ptr<COrluneBaseSocket>& socket, bool topProvider);
    // Does not close the socket.
    ~COrluneMCSConnection() override;

    COrluneMCSConnection(const COrluneMCSConnection&) = delete;
    COrluneMCSConnection& operator=(const COrluneMCSConnection&) = delete;

    void OnConnect(bool& startReceive) override;
    std::uint32_t OnReceiveCompletion(std::uint32_t bytesSoFar, const std::vector<std::uint8_t>& buffer) override;
    bool OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                        const std::shared_ptr<COrluneBaseSocket>& socket) override;
    // Frames are read where the socket holds them: a message is rebuilt from
    // its frame anyway, so no copy of the frame is needed.
    bool TakesViews() const override { return true; }
    std::uint32_t OnReceiveCompletionView(std::span<const std::uint8_t> bytesSoFar) override;
    bool OnDataReceivedView(std::span<const std::uint8_t> message,
                            const std::shared_ptr<COrluneBaseSocket>& socket) override;
    bool OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) override;
    void OnTimer() override;
    bool OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                        const std::string& text) override;

    // Closes and drops the socket and resets the four ids; reports nothing.
    // A closed link is never reopened.
    void Close();
    bool IsConnectionActive() const;
    bool IsOpen() const;
    // Serialises the message in the caller's thread and queues it.
    bool Send(const std::shared_ptr<COrluneMessageBase>& message);
    // Queues a frame made by COrluneMCSUtils::MakeFrame, shared as it is.
    bool SendFrame(const std::shared_ptr<COrluneBaseStorage>& frame);
    // The peer's (remote) or own IPv4 address in network order; 0 when closed.
    std::uint32_t GetIPAddress(bool remote) const;

    // Set by a lower node before its own DomainDisconnect goes out on the
    // link: from then on the top closing the link is the end the node asked
    // for, not a failure, even when it comes before the write is reported.
    void SetLeaving();
    bool IsLeaving() const;
    // True for the first caller only: the report that the link was closed
    // goes up once, whichever of its causes comes first.
    bool ClaimCloseReport();

    // The owning provider is the top provider; read by the domain.
    const bool m_bTopProvider;
    // The link's address, set and read directly by the layers above from
    // several threads.
    std::atomic<std::uint32_t> m_nDomainId{0};
    std::atomic<std::int64_t> m_nNodeId{0};
    std::atomic<std::uint16_t> m_nUserId{0};
    std::atomic<std::uint16_t> m_nChannelId{0};

private:
    std::shared_ptr<COrluneBaseSocket> GetSocket() const;
    // Checks the frame in the first bytes of buffer, rebuilds its message and
    // reports it.
    bool Deliver(std::uint32_t bytes, std::span<const std::uint8_t> buffer);
    // Builds the network-error event (source: this link) and hands it to the
    // sink.
    void ReportError(orlune::NetworkErrorCategory category, orlune::ErrorCode code, const std::string& text);

    std::weak_ptr<IOrluneMCSConnectionEvents> m_wpEvents;
    std::atomic<bool> m_bLeaving{false};
    std::atomic<bool> m_bCloseReported{false};
    // Guards only the socket reference, so that Close and the operations
    // that use the socket never see it half-dropped. Never held while the
    // socket or the sink runs: a socket may call its sink inline.
    mutable std::mutex m_mutexSocket;
    std::shared_ptr<COrluneBaseSocket> m_spSocket;
};
