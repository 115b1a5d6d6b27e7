#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "OrluneAddressTally.h"

// The gate a listening component keeps for the connections it has not
// admitted yet: at most a number from one remote address and a number in
// all, so that hosts that never join can hold neither the descriptors nor
// the memory of those that do, nor keep them out. A newcomer from an address
// at its bound is turned away; one that finds every place taken takes the
// place of another (COrluneAddressTally::MakeRoom), so a full gate never
// keeps a new host out. Each owner has its own figures and says in its own
// words what the gate decided; it closes what the gate gave up.
//
// Locks itself; the lock is held only while the gate's own record changes.
class COrluneAdmissionGate {
public:
    using Clock = COrluneAddressTally::Clock;

    struct Limits {
        // Connections not admitted yet in all.
        std::size_t m_nTotal = 0;
        // Connections not admitted yet from one address.
        std::size_t m_nPerAddress = 0;
        // A connection this young is closed for a newcomer only once no older
        // one is left and no host that comes more often holds a place: its
        // first word may take a while on a slow computer or network.
        std::chrono::milliseconds m_grace{0};
        // Whether a connection counts against its address's bound only once
        // it is older than the grace.
        bool m_bPerAddressPastGrace = false;
    };

    // What the gate made of a newcomer.
    struct Verdict {
        // False: the newcomer is to be closed at once.
        bool m_bKept = false;
        // When kept: the connection to close in its place (no longer
        // counted), or nullptr.
        const void* m_pEvicted = nullptr;
        // The connections its address held before it came that count
        // against its bound.
        std::size_t m_nFromAddress = 0;
        // The bounds that were applied.
        std::size_t m_nTotal = 0;
        std::size_t m_nPerAddress = 0;
    };

    explicit COrluneAdmissionGate(const Limits& limits);

    COrluneAdmissionGate(const COrluneAdmissionGate&) = delete;
    COrluneAdmissionGate& operator=(const COrluneAdmissionGate&) = delete;

    Limits GetLimits() const;

    // Asks for a place for a newcomer from address. When kept and key is not
    // nullptr, key is counted at once; else the owner counts it with Count
    // once it has made the connection. total, when given, is the bound in
    // all instead of the limits' own.
    Verdict Enter(std::uint32_t address, const void* key, std::optional<std::size_t> total = std::nullopt,
                  Clock::time_point now = Clock::now());
    // Counts key as a connection from address; false when counted already.
    bool Count(const void* key, std::uint32_t address, Clock::time_point now = Clock::now());
    // Forgets key (admitted, closed or failed); false when it was not counted.
    bool Forget(const void* key);
    // A connection from address was admitted: the address ranks that much
    // less as a host that churns (COrluneAddressTally::NoteAdmitted).
    void NoteAdmitted(std::uint32_t address, Clock::time_point now = Clock::now());
    // How many connections are counted.
    std::size_t Size() const;

    // An empty tally as a gate of these limits keeps it.
    static COrluneAddressTally MakeTally(const Limits& limits);

private:
    mutable std::mutex m_lock;
    const Limits m_limits;
    COrluneAddressTally m_tally;
};
