#include "OrluneTCPSendQueue.h"

#include <utility>

#include "OrluneBaseStorage.h"
#include "OrluneQueuedBytesBudget.h"

COrluneTCPSendQueue::~COrluneTCPSendQueue() = default;

bool COrluneTCPSendQueue::GetStorageBytes(COrluneBaseStorage& storage, const std::uint8_t*& data, std::uint32_t& size) {
    size = 0;
    if (!storage.GetWrittenBytesCount(size)) {
        return false;
    }
    data = storage.GetAsMemoryBuffer();
    return data != nullptr || size == 0;
}

void COrluneTCPSendQueue::Limit(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nMaxQueuedBytes = bytes;
}

std::uint64_t COrluneTCPSendQueue::GetLimit() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nMaxQueuedBytes;
}

bool COrluneTCPSendQueue::ShareBudget(const std::shared_ptr<COrluneQueuedBytesBudget>& budget, std::uint32_t address) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!budget || m_spBudget || m_nQueuedBytes.load() != 0) {
        return false;
    }
    m_spBudget = budget;
    m_nBudgetAddress = address;
    m_pBudget = budget.get();
    return true;
}

void COrluneTCPSendQueue::Reset() {
    m_bFailed = false;
}

COrluneTCPSendQueue::PushResult COrluneTCPSendQueue::PushBack(Entry entry, bool& startWrite, std::uint64_t& queued) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bFailed) {
        return PushResult::eFailed;
    }
    // Only this lock adds; a release meanwhile only lowers the count.
    queued = m_nQueuedBytes.load();
    // The refusal fails the connection under the same lock, so that of
    // senders refused at once only one hears it first; the others, and
    // every later one, find it failed.
    if (m_nMaxQueuedBytes != 0 && queued + entry.m_nHeld > m_nMaxQueuedBytes) {
        m_nHeldAtRefusal = queued;
        m_bFailed = true;
        return PushResult::eOverLimit;
    }
    if (m_spBudget && !m_spBudget->Charge(m_nBudgetAddress.load(), entry.m_nHeld)) {
        m_nHeldAtRefusal = queued;
        m_bFailed = true;
        return PushResult::eOverBudget;
    }
    m_nQueuedBytes.fetch_add(entry.m_nHeld);
    m_deqEntries.push_back(std::move(entry));
    startWrite = !m_bWriting;
    m_bWriting = true;
    return PushResult::eQueued;
}

bool COrluneTCPSendQueue::GetBatch(Batch& batch) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_deqEntries.empty()) {
            m_bWriting = false;
            return false;
        }
        std::size_t total = 0;
        while (!m_deqEntries.empty()) {
            Entry& queued = m_deqEntries.front();
            const std::uint8_t* data = nullptr;
            std::uint32_t size = 0;
            if (!GetStorageBytes(*queued.m_spStorage, data, size)) {
                size = 0;
            }
            // A large storage goes alone, so that small ones behind it are
            // not held back until it is through.
            if (!batch.m_vecEntries.empty() &&
                (batch.m_vecEntries.size() == kMaxGather || total + size > kMaxGatherBytes)) {
                break;
            }
            total += size;
            // The batch owns the storage from here: it is let go of with the
            // batch, never under this lock.
            batch.m_vecEntries.push_back(
                WriteEntry{std::move(queued.m_spStorage), data, size, 0, queued.m_nHeld, queued.m_nTimeout});
            m_deqEntries.pop_front();
        }
    }
    Coalesce(batch);
    return true;
}

void COrluneTCPSendQueue::Coalesce(Batch& batch) {
    std::size_t small = 0;
    std::size_t count = 0;
    for (const WriteEntry& entry : batch.m_vecEntries) {
        if (entry.m_nSize <= kCoalesceBytes) {
            small += entry.m_nSize;
            ++count;
        }
    }
    // A lone small storage is written from where it lies.
    if (count < 2) {
        return;
    }
    // Reserved whole first, so that the pointers taken below stay valid.
    batch.m_vecCoalesced.reserve(small);
    for (WriteEntry& entry : batch.m_vecEntries) {
        if (entry.m_nSize <= kCoalesceBytes && entry.m_nSize > 0) {
            const std::size_t offset = batch.m_vecCoalesced.size();
            batch.m_vecCoalesced.insert(batch.m_vecCoalesced.end(), entry.m_pData, entry.m_pData + entry.m_nSize);
            entry.m_pData = batch.m_vecCoalesced.data() + offset;
        }
    }
}

bool COrluneTCPSendQueue::Clear(bool failed) {
    // Released once the lock is, so that no storage dies under it.
    std::deque<Entry> dropped;
    std::lock_guard<std::mutex> lock(m_lock);
    const bool first = failed && !m_bFailed.exchange(true);
    dropped.swap(m_deqEntries);
    std::uint64_t held = 0;
    for (const Entry& entry : dropped) {
        held += entry.m_nHeld;
    }
    Release(held);
    m_bWriting = false;
    return first;
}

void COrluneTCPSendQueue::Release(std::uint64_t held) {
    // Each entry's count is given back once: where it is released, its
    // entry forgets it.
    m_nQueuedBytes.fetch_sub(held);
    if (auto* budget = m_pBudget.load()) {
        budget->Refund(m_nBudgetAddress.load(), held);
    }
}

void COrluneTCPSendQueue::Release(Batch& batch) {
    std::uint64_t held = 0;
    for (const WriteEntry& entry : batch.m_vecEntries) {
        held += entry.m_nHeld;
    }
    batch.Clear();
    Release(held);
}

void COrluneTCPSendQueue::Batch::Clear() {
    m_vecEntries.clear();
    m_nDone = 0;
    m_vecGather.clear();
    m_vecCoalesced.clear();
}

void COrluneTCPSendQueue::Batch::Gather() {
    m_vecGather.clear();
    for (std::size_t i = m_nDone; i < m_vecEntries.size(); ++i) {
        const WriteEntry& entry = m_vecEntries[i];
        const std::uint8_t* data = entry.m_pData + entry.m_nWritten;
        const std::size_t size = entry.m_nSize - entry.m_nWritten;
        if (size == 0) {
            continue;
        }
        // Storages copied side by side are one buffer; asio writes at most
        // a few dozen buffers a call.
        if (!m_vecGather.empty()) {
            boost::asio::const_buffer& last = m_vecGather.back();
            if (static_cast<const std::uint8_t*>(last.data()) + last.size() == data) {
                last = boost::asio::const_buffer(last.data(), last.size() + size);
                continue;
            }
        }
        m_vecGather.emplace_back(data, size);
    }
}

std::size_t COrluneTCPSendQueue::Batch::Advance(std::size_t bytes) {
    std::size_t finished = m_nDone;
    while (finished < m_vecEntries.size()) {
        WriteEntry& entry = m_vecEntries[finished];
        const std::size_t rest = entry.m_nSize - entry.m_nWritten;
        if (bytes < rest) {
            entry.m_nWritten += static_cast<std::uint32_t>(bytes);
            break;
        }
        bytes -= rest;
        entry.m_nWritten = entry.m_nSize;
        ++finished;
    }
    return finished;
}

std::size_t COrluneTCPSendQueue::GetQueuedCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_deqEntries.size();
}
