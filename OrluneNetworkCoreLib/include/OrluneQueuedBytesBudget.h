#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

// What the send queues of many connections may hold together, and what
// those to one peer address may hold of it, in bytes of memory. A peer that
// stops reading is cut off at its own connection's bound; this bounds the
// sum, however many connections or addresses a host brings.
//
// A charge is refused when the address would hold more than its share, or
// when all would hold more than the budget, unless the address holds no
// more than an even part of the budget among the addresses that hold
// anything: then it may go on into an overdraft of one share. So a host
// that fills the budget from a few addresses finds each of them cut off at
// its share while the others' few kilobytes still go out, and only many
// addresses each holding little can keep a newcomer out, never past the
// budget and one share in all.
//
// Thread-safe; charges and refunds take one lock. An address that holds
// nothing any more is forgotten.
class COrluneQueuedBytesBudget {
public:
    COrluneQueuedBytesBudget(std::uint64_t budget, std::uint64_t share);

    COrluneQueuedBytesBudget(const COrluneQueuedBytesBudget&) = delete;
    COrluneQueuedBytesBudget& operator=(const COrluneQueuedBytesBudget&) = delete;

    // Counts bytes for the address (IPv4 in network byte order), or
    // refuses them and counts nothing.
    bool Charge(std::uint32_t address, std::uint64_t bytes);
    // Gives back what an earlier Charge counted.
    void Refund(std::uint32_t address, std::uint64_t bytes);

    std::uint64_t GetBudget() const { return m_nBudget; }
    std::uint64_t GetShare() const { return m_nShare; }
    // What all addresses, or one, hold now.
    std::uint64_t GetHeld() const;
    std::uint64_t GetHeld(std::uint32_t address) const;
    // The most all addresses held at once since the start or ResetPeak.
    std::uint64_t GetPeak() const;
    void ResetPeak();
    // How many addresses hold anything.
    std::size_t GetAddressCount() const;

private:
    const std::uint64_t m_nBudget;
    const std::uint64_t m_nShare;
    mutable std::mutex m_lock;
    std::unordered_map<std::uint32_t, std::uint64_t> m_mapHeld;
    std::uint64_t m_nHeld = 0;
    std::uint64_t m_nPeak = 0;
};
