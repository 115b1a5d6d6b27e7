#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>

#include "OrluneNetworkCoreLimits.h"

// Connections that a listening component has not admitted yet, counted per
// remote IPv4 address, so that it can turn away a host that holds too many
// of them before that host crowds out the others. Each connection is known
// by a key of the owner's choosing (usually the address of its object).
// Not locked: the owner guards it.
//
// Besides what each address holds, the tally remembers how often each
// address came lately (every connection MakeRoom was asked about), for a
// bounded number of addresses. A host that reconnects over and over so pays
// for the places, not one that came once and is slow to say its first word.
// Each arrival weighs less as it ages (by e every kRecentWindow), so the
// count slides smoothly: a window that restarts at a fixed moment would
// rank, for a while after each restart, an address that came a few times
// above a host that came hundreds of times just before.
//
// What ranks an address as a host that churns is what its arrivals left
// behind: the connections it still holds within the grace do not count
// (many honest hosts behind one address connect together, and each joins a
// moment later), and every connection its owner admits takes one arrival off
// (NoteAdmitted), so an address whose connections join never ranks as
// churning, however many it brings at once or however often it comes back.
// What is left are the connections that went without being admitted, were
// turned away, or hold on past the grace.
class COrluneAddressTally {
public:
    using Clock = std::chrono::steady_clock;

    // How long an address's arrivals count as recent: each weighs 1/e of
    // its first weight after this long.
    static constexpr std::chrono::seconds kRecentWindow = orlune::limits::kTallyRecentWindow;
    // How many addresses that hold nothing are remembered at most.
    static constexpr std::size_t kMaxRemembered = orlune::limits::kTallyRememberedAddresses;

    // Counts key as a connection from address that arrived at now; false
    // when it is counted already. Its arrival is MakeRoom's to remember.
    bool Add(const void* key, std::uint32_t address, Clock::time_point now = Clock::now());
    // Forgets key; false when it was not counted.
    bool Remove(const void* key);
    // How many counted connections come from address.
    std::size_t CountFrom(std::uint32_t address) const;
    // How many connections are counted.
    std::size_t Size() const { return m_mapAddress.size(); }

    // Connections younger than this give up their place only after every
    // older one did (0 unless set). With boundPastGrace they also count
    // against their address's bound only once they are older: many honest
    // hosts behind one address (a school's NAT, a terminal server) connect
    // at once, and each says its first word a moment later.
    void SetGrace(std::chrono::milliseconds grace, bool boundPastGrace = false) {
        m_grace = grace;
        m_bBoundPastGrace = boundPastGrace;
    }
    // How many connections of address count against its bound at now.
    std::size_t CountAgainstBound(std::uint32_t address, Clock::time_point now) const;

    // Whether a new connection from address may be kept under the bounds of
    // perAddress connections from one address and total in all. False when
    // address holds perAddress already (CountAgainstBound): the newcomer is
    // refused. Either way
    // its arrival is remembered. Otherwise true; when total are counted already,
    // evicted is the connection to close in its place, and is forgotten
    // here; else evicted is nullptr. The one evicted is, in this order of
    // preference: older than the grace; of the address that churns the most
    // lately (Churn, the newcomer counted among the address's young
    // connections); of the address that holds the most; the oldest. A full
    // tally never keeps a new host out. The newcomer is not counted.
    bool MakeRoom(std::uint32_t address, std::size_t perAddress, std::size_t total, const void*& evicted,
                  Clock::time_point now = Clock::now());

    // How often address came lately, as of now: the sum of its arrivals'
    // weights, less one for each connection admitted since, in whole
    // arrivals (rounded down).
    std::size_t RecentArrivals(std::uint32_t address, Clock::time_point now) const;
    // A connection of address was admitted at now (it joined): one of the
    // address's recent arrivals no longer counts, as long as any is left.
    void NoteAdmitted(std::uint32_t address, Clock::time_point now = Clock::now());
    // How many addresses the record of arrivals holds.
    std::size_t Remembered() const { return m_mapRecent.size(); }

private:
    struct Entry {
        std::uint32_t m_nAddress = 0;
        std::uint64_t m_nArrival = 0;
        Clock::time_point m_tArrival;
    };
    struct Recent {
        // The weight of the arrivals as of m_tLast.
        double m_dWeight = 0;
        Clock::time_point m_tLast;
    };

    // The weight of recent as of now.
    static double WeightAt(const Recent& recent, Clock::time_point now);
    double RecentWeight(std::uint32_t address, Clock::time_point now) const;
    // How much address ranks as a host that churns, as of now: its recent
    // arrivals less the connections it holds that are younger than the
    // grace and extraYoung more, in whole arrivals (rounded to the nearest,
    // never below 0). Without a grace every arrival counts.
    std::size_t Churn(std::uint32_t address, std::size_t extraYoung, Clock::time_point now) const;
    void NoteArrival(std::uint32_t address, Clock::time_point now);
    // Keeps the record of arrivals within kMaxRemembered addresses that
    // hold nothing.
    void TrimRecent(Clock::time_point now);

    std::map<const void*, Entry> m_mapAddress;
    // The connections of each address by arrival.
    std::map<std::uint32_t, std::map<std::uint64_t, const void*>> m_mapPerAddress;
    std::map<std::uint32_t, Recent> m_mapRecent;
    std::uint64_t m_nNextArrival = 0;
    std::chrono::milliseconds m_grace{0};
    bool m_bBoundPastGrace = false;
};
