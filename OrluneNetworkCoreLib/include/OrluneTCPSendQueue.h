#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/buffer.hpp>

#include "OrluneNetworkCoreLimits.h"

class COrluneBaseStorage;
class COrluneQueuedBytesBudget;

// The queued sends of one TCP connection: the storages waiting to be
// written, first in, first out, the bytes of memory they hold against the
// connection's bound, whether a write chain runs, and the batches that
// chain writes.
//
// Consecutive storages go out together in one gathered write (at most
// kMaxGather storages and kMaxGatherBytes, a larger storage alone); storages
// of up to kCoalesceBytes are copied side by side into one buffer of the
// batch, so that a burst of small messages costs a system call per batch
// rather than one per few dozen messages.
//
// A storage counts by what it keeps, not what it sends, from its PushBack
// until the writer releases it (after its OnDataSent). Once the connection
// failed (a write failed, or a PushBack passed the bound) every later
// PushBack is refused, until Reset for a new connection. A queue may also
// count what it holds against a budget that many connections share
// (ShareBudget): an entry the budget refuses fails the connection as one
// past the bound does.
//
// Thread-safe: the sending threads and the write chain take the queue lock
// once per PushBack and once per batch; no storage is let go of under it.
class COrluneTCPSendQueue {
public:
    static constexpr std::size_t kMaxGather = 1024;
    static constexpr std::uint32_t kCoalesceBytes = 2048;
    // Writes of a megabyte move large messages at about the rate of the
    // plain loopback; a quarter of that left a fifth of it unused.
    static constexpr std::size_t kMaxGatherBytes = 0x100000;
    // Until the owner sets its own: room for the largest burst of a side
    // channel (the demo's full frame of an 8K screen, each tile at its
    // encoder's worst case, on top of the backlog the demo allows).
    static constexpr std::uint64_t kDefaultMaxQueuedBytes = orlune::limits::kTcpQueuedBytes;
    // What an entry costs beside its storage's bytes: the storage object and
    // its count, the allocator's headers, the entry in the queue and in its
    // batch. Counted with each entry, so that a flood of tiny messages
    // cannot hold many times what it is counted for.
    static constexpr std::uint32_t kEntryBytes = orlune::limits::kTcpQueuedEntryBytes;

    // The storage to send, the connection's send time-out in seconds when it
    // was queued and the memory the storage holds.
    struct Entry {
        std::shared_ptr<COrluneBaseStorage> m_spStorage;
        std::uint32_t m_nTimeout = 0;
        std::uint32_t m_nHeld = 0;
    };

    // One storage of a batch being written.
    struct WriteEntry {
        std::shared_ptr<COrluneBaseStorage> m_spStorage;
        const std::uint8_t* m_pData = nullptr;
        std::uint32_t m_nSize = 0;
        std::uint32_t m_nWritten = 0;
        std::uint32_t m_nHeld = 0;
        std::uint32_t m_nTimeout = 0;
    };

    // The storages of one gathered write; it travels with the write's
    // completions, so its buffers move with it.
    struct Batch {
        std::vector<WriteEntry> m_vecEntries;
        // The entries written whole so far.
        std::size_t m_nDone = 0;
        std::vector<boost::asio::const_buffer> m_vecGather;
        // The small storages' bytes, copied side by side; their entries
        // point in here. Its heap block moves with the batch.
        std::vector<std::uint8_t> m_vecCoalesced;

        // Fills m_vecGather with what is left to write.
        void Gather();
        // Lets go of the storages; the lists keep their room for the next
        // batch of the same write chain.
        void Clear();
        // Counts bytes written in order; answers up to which entry the
        // batch is now written whole (m_nDone is left to the caller).
        std::size_t Advance(std::size_t bytes);
        bool IsDone() const { return m_nDone == m_vecEntries.size(); }
    };

    enum class PushResult { eQueued, eFailed, eOverLimit, eOverBudget };

    COrluneTCPSendQueue() = default;
    COrluneTCPSendQueue(const COrluneTCPSendQueue&) = delete;
    COrluneTCPSendQueue& operator=(const COrluneTCPSendQueue&) = delete;
    ~COrluneTCPSendQueue();

    // Queues the entry unless the connection failed (eFailed) or the entry
    // would pass the bound or the shared budget: that refusal fails the
    // connection, and queued tells what was held. startWrite tells whether
    // no write chain ran (the caller then starts one).
    PushResult PushBack(Entry entry, bool& startWrite, std::uint64_t& queued);
    // Takes the next batch off the front, its small storages coalesced.
    // False, and the write chain ends, when nothing is queued.
    bool GetBatch(Batch& batch);
    // Drops every entry and ends the write chain; with failed set, later
    // PushBacks are refused. True when this call failed the connection
    // first.
    bool Clear(bool failed);
    // Gives back what released storages counted.
    void Release(std::uint64_t held);
    // Lets go of the batch's storages, then of what they counted; the batch
    // is left empty, its room kept.
    void Release(Batch& batch);

    // The bytes a storage holds; false when they cannot be read.
    static bool GetStorageBytes(COrluneBaseStorage& storage, const std::uint8_t*& data, std::uint32_t& size);

    // Counts what the queue holds also against budget, in address's name
    // (IPv4, network byte order). Only while the queue holds nothing, once;
    // false otherwise.
    bool ShareBudget(const std::shared_ptr<COrluneQueuedBytesBudget>& budget, std::uint32_t address);
    // The shared budget, or null.
    COrluneQueuedBytesBudget* GetBudget() const { return m_pBudget.load(); }
    std::uint32_t GetBudgetAddress() const { return m_nBudgetAddress.load(); }

    // How many entries wait to be written.
    std::size_t GetQueuedCount() const;

    // A new connection: PushBack takes entries again.
    void Reset();
    bool HasFailed() const { return m_bFailed.load(); }

    // 0 lifts the bound.
    void Limit(std::uint64_t bytes);
    std::uint64_t GetLimit() const;
    // The bytes the queued and written storages hold.
    std::uint64_t GetQueuedBytes() const { return m_nQueuedBytes.load(); }
    // What the queue held when it last refused an entry over the bound or
    // the budget; 0 before.
    std::uint64_t GetHeldAtRefusal() const { return m_nHeldAtRefusal.load(); }

private:
    // Copies the batch's small storages into its own buffer.
    static void Coalesce(Batch& batch);

    mutable std::mutex m_lock;
    std::deque<Entry> m_deqEntries;
    // What the storages of the queue and of the batch in flight hold: added
    // under the lock, given back without it.
    std::atomic<std::uint64_t> m_nQueuedBytes{0};
    // Under the lock.
    std::uint64_t m_nMaxQueuedBytes = kDefaultMaxQueuedBytes;
    // Whether a write chain runs (it takes up what is queued); under the
    // lock.
    bool m_bWriting = false;
    // Set when the connection failed; cleared by Reset.
    std::atomic<bool> m_bFailed{false};
    // Set once under the lock and kept for the queue's life; releases read
    // the plain pointer without the lock.
    std::shared_ptr<COrluneQueuedBytesBudget> m_spBudget;
    std::atomic<COrluneQueuedBytesBudget*> m_pBudget{nullptr};
    std::atomic<std::uint32_t> m_nBudgetAddress{0};
    std::atomic<std::uint64_t> m_nHeldAtRefusal{0};
};
