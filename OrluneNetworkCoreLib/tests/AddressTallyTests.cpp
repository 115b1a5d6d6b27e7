// The tally of connections not admitted yet: the bounds per address and in
// all, and which connection makes room for a newcomer when all are taken.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneAddressTally.h"

namespace {

constexpr std::uint32_t kA = 0x0A00000A;
constexpr std::uint32_t kB = 0x0B00000A;
constexpr std::uint32_t kC = 0x0C00000A;
constexpr std::uint32_t kD = 0x0D00000A;

// Connections are known by the address of an element: element i arrived i-th.
struct Connections {
    explicit Connections(COrluneAddressTally& tally, const std::vector<std::uint32_t>& arrivals) {
        keys.resize(arrivals.size());
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            EXPECT_TRUE(tally.Add(&keys[i], arrivals[i]));
        }
    }
    // Which arrival key is; -1 for none.
    int IndexOf(const void* key) const {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (&keys[i] == key) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    std::vector<char> keys;
};

TEST(AddressTally, MakesRoomByTheOldestConnectionOfTheBusiestAddress) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> arrivals;
        std::size_t perAddress;
        std::size_t total;
        std::uint32_t newcomer;
        bool kept;
        int evicted;  // the arrival that makes room, -1 for none
    };
    const std::vector<Case> cases = {
        {"room left in all", {kA, kA, kB}, 3, 4, kC, true, -1},
        {"the newcomer's address at its bound", {kA, kA}, 2, 10, kA, false, -1},
        {"all taken: the busiest address's oldest", {kA, kB, kB, kC}, 3, 4, kD, true, 1},
        {"all taken, two as busy: the older of their oldest", {kB, kA, kA, kB}, 3, 4, kC, true, 0},
        {"all taken by the newcomer's own address", {kA, kA, kB}, 3, 3, kA, true, 0},
        {"all taken and the newcomer's address at its bound", {kA, kA, kB}, 2, 3, kA, false, -1},
        {"a bound of none in all", {}, 4, 0, kA, false, -1},
    };
    for (const auto& c : cases) {
        COrluneAddressTally tally;
        Connections connections(tally, c.arrivals);
        const void* evicted = &tally;
        EXPECT_EQ(tally.MakeRoom(c.newcomer, c.perAddress, c.total, evicted), c.kept) << c.name;
        EXPECT_EQ(connections.IndexOf(evicted), c.evicted) << c.name;
        if (c.evicted >= 0) {
            // Forgotten: it no longer counts, here or for its address.
            EXPECT_EQ(tally.Size(), c.arrivals.size() - 1) << c.name;
            EXPECT_FALSE(tally.Remove(evicted)) << c.name;
        } else {
            EXPECT_EQ(evicted, nullptr) << c.name;
            EXPECT_EQ(tally.Size(), c.arrivals.size()) << c.name;
        }
    }
}

// Twenty hosts hold all the places and keep coming; a host that holds one
// place keeps it, whoever comes after it, and the hosts share what is left.
TEST(AddressTally, ABusyHostPaysForItsOwnNewcomers) {
    constexpr std::size_t kHosts = 20;
    constexpr std::size_t kPerAddress = 16;
    constexpr std::size_t kTotal = 256;
    constexpr std::uint32_t kStudent = 0x0100007F;
    COrluneAddressTally tally;
    // Every connection that ever comes gets a key of its own.
    std::vector<std::array<char, 1>> keys(kHosts * kPerAddress * 8 + 1);
    std::size_t next = 0;
    const auto arrive = [&](std::uint32_t address) {
        const void* evicted = nullptr;
        if (!tally.MakeRoom(address, kPerAddress, kTotal, evicted)) {
            return false;
        }
        EXPECT_TRUE(tally.Add(&keys[next++], address));
        return true;
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < kHosts * kPerAddress; ++i) {
        kept += arrive(static_cast<std::uint32_t>(0x0A000000 + i % kHosts)) ? 1 : 0;
    }
    EXPECT_EQ(kept, kHosts * kPerAddress);
    EXPECT_EQ(tally.Size(), kTotal);
    ASSERT_TRUE(arrive(kStudent));
    const void* student = &keys[next - 1];
    for (std::size_t i = 0; i < kHosts * kPerAddress * 6; ++i) {
        arrive(static_cast<std::uint32_t>(0x0A000000 + i % kHosts));
    }
    EXPECT_EQ(tally.Size(), kTotal);
    EXPECT_EQ(tally.CountFrom(kStudent), 1u);
    for (std::size_t host = 0; host < kHosts; ++host) {
        const std::size_t held = tally.CountFrom(static_cast<std::uint32_t>(0x0A000000 + host));
        EXPECT_GE(held, (kTotal - 1) / kHosts) << host;
        EXPECT_LE(held, (kTotal - 1) / kHosts + 1) << host;
    }
    EXPECT_TRUE(tally.Remove(student));
}

}  // namespace

namespace {

using Clock = COrluneAddressTally::Clock;
using std::chrono::milliseconds;

// A listener's tally under a flood: hosts that reconnect as soon as they
// are closed, one connection each, more of them than there are places.
struct Flood {
    static constexpr std::size_t kPerAddress = 16;
    static constexpr std::size_t kTotal = 8;
    static constexpr std::size_t kHosts = 20;

    explicit Flood(milliseconds grace = kGrace) { tally.SetGrace(grace); }

    // One connection arrives at the given time; its key, or nullptr when
    // refused.
    const void* Arrive(std::uint32_t address, Clock::time_point when) {
        const void* evicted = nullptr;
        if (!tally.MakeRoom(address, kPerAddress, kTotal, evicted, when)) {
            return nullptr;
        }
        keys.emplace_back();
        EXPECT_TRUE(tally.Add(&keys.back(), address, when));
        return &keys.back();
    }
    // Every host comes once more, at the given time.
    void Round(Clock::time_point when) {
        for (std::size_t host = 0; host < kHosts; ++host) {
            Arrive(static_cast<std::uint32_t>(0x0A000000 + host), when);
        }
    }
    static constexpr std::uint32_t kStudent = 0x0100007F;
    static constexpr milliseconds kGrace{3000};
    COrluneAddressTally tally;
    std::list<char> keys;
    const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
};

// A student whose first word comes late keeps its place while hosts that
// come again and again churn through the others, for as long as the grace;
// past it, an old connection is the first to go.
TEST(AddressTally, AStudentThatCameOnceOutlastsHostsThatChurn) {
    Flood flood;
    for (int round = 0; round < 5; ++round) {
        flood.Round(flood.start + milliseconds(round));
    }
    const void* student = flood.Arrive(Flood::kStudent, flood.start + milliseconds(10));
    ASSERT_NE(student, nullptr);
    // A hundred rounds: each host came more often than the places held.
    for (int round = 0; round < 100; ++round) {
        flood.Round(flood.start + milliseconds(20 + round * 20));
        ASSERT_EQ(flood.tally.CountFrom(Flood::kStudent), 1u) << "round " << round;
    }
    EXPECT_EQ(flood.tally.Size(), Flood::kTotal);
    // Older than the grace and still silent: the next newcomer takes its place.
    flood.Round(flood.start + milliseconds(10) + Flood::kGrace);
    EXPECT_EQ(flood.tally.CountFrom(Flood::kStudent), 0u);
}

// Hosts churn through every place, ten arrivals a second each, for a minute
// and a half; a student comes every five seconds from the tenth on, and each
// of its links says its first word at 4.9 s. However the turns of the thirty
// seconds in which arrivals count fall against the student's, no link of
// its is closed within its grace of five seconds.
TEST(AddressTally, AYoungLinkOutlastsHostsThatChurnAcrossEveryTurnOfTheirCount) {
    Flood flood(milliseconds(5000));
    const milliseconds firstWord(4900);
    const void* student = nullptr;
    Clock::time_point studentCame;
    int links = 0;
    for (int tick = 0; tick < 950; ++tick) {
        const Clock::time_point now = flood.start + milliseconds(tick * 100);
        flood.Round(now);
        if (student) {
            ASSERT_EQ(flood.tally.CountFrom(Flood::kStudent), 1u)
                << "the student's link of " << (now - studentCame) / milliseconds(1) << " ms closed at "
                << (now - flood.start) / milliseconds(1) << " ms";
        }
        const Clock::time_point half = now + milliseconds(50);
        if (student && half - studentCame >= firstWord) {
            // It joined.
            ASSERT_TRUE(flood.tally.Remove(student));
            student = nullptr;
        }
        if (!student && tick >= 100 && tick % 50 == 0) {
            student = flood.Arrive(Flood::kStudent, half);
            ASSERT_NE(student, nullptr);
            studentCame = half;
            ++links;
        }
    }
    EXPECT_EQ(links, 17);
}

TEST(AddressTally, MakesRoomByTheOldThenTheFrequentThenTheBusy) {
    constexpr milliseconds kGrace{1000};
    struct Arrival {
        std::uint32_t address;
        int atMs;
        bool turnedAway = false;
    };
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        std::uint32_t newcomer;
        int nowMs;
        int evicted;  // the arrival that makes room
    };
    const std::vector<Case> cases = {
        {"one older than the grace goes before a busy host's young ones",
         {{kA, 0}, {kB, 1500}, {kB, 1600}, {kB, 1700}},
         kC,
         1800,
         0},
        {"all young: the host that came most often, though it holds one",
         {{kA, 0}, {kA, 5}, {kB, 20}, {kC, 30}, {kC, 40, true}, {kC, 50, true}},
         kD,
         100,
         3},
        {"all old: the oldest connection of the most frequent host",
         {{kA, 0}, {kB, 10}, {kB, 20}, {kC, 30}},
         kD,
         5000,
         1},
        {"arrivals out of the window no longer count",
         {{kA, 0}, {kA, 10}, {kA, 20, true}, {kB, 31000}, {kB, 31005, true}},
         kD,
         33000,
         3},
    };
    for (const auto& c : cases) {
        COrluneAddressTally tally;
        tally.SetGrace(kGrace);
        const Clock::time_point start = Clock::time_point{} + std::chrono::hours(1);
        std::vector<char> keys(c.arrivals.size());
        std::size_t held = 0;
        for (std::size_t i = 0; i < c.arrivals.size(); ++i) {
            const Arrival& arrival = c.arrivals[i];
            const Clock::time_point at = start + milliseconds(arrival.atMs);
            const void* none = nullptr;
            if (arrival.turnedAway) {
                ASSERT_FALSE(tally.MakeRoom(arrival.address, 0, 100, none, at)) << c.name;
            } else {
                ASSERT_TRUE(tally.MakeRoom(arrival.address, 100, 100, none, at)) << c.name;
                ASSERT_TRUE(tally.Add(&keys[i], arrival.address, at)) << c.name;
                ++held;
            }
        }
        const void* evicted = nullptr;
        ASSERT_TRUE(tally.MakeRoom(c.newcomer, 8, held, evicted, start + milliseconds(c.nowMs))) << c.name;
        EXPECT_EQ(evicted, &keys[static_cast<std::size_t>(c.evicted)]) << c.name;
    }
}

// Connections turned away at their address's bound count as arrivals.
TEST(AddressTally, AHostTurnedAwayStillCountsAsComing) {
    COrluneAddressTally tally;
    const Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    char held = 0;
    const void* none = nullptr;
    ASSERT_TRUE(tally.MakeRoom(kA, 1, 10, none, now));
    ASSERT_TRUE(tally.Add(&held, kA, now));
    for (int i = 0; i < 5; ++i) {
        const void* evicted = nullptr;
        EXPECT_FALSE(tally.MakeRoom(kA, 1, 10, evicted, now));
    }
    EXPECT_EQ(tally.RecentArrivals(kA, now), 6u);
    EXPECT_EQ(tally.RecentArrivals(kA, now + std::chrono::minutes(5)), 0u);
}

// Hosts that make up a new address for every connection cost a bounded
// record, and the record keeps the addresses that hold a place.
TEST(AddressTally, TheRecordOfArrivalsStaysBounded) {
    COrluneAddressTally tally;
    const Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    std::vector<char> keys(4);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto address = static_cast<std::uint32_t>(0x0B000000 + i);
        const void* none = nullptr;
        ASSERT_TRUE(tally.MakeRoom(address, 1, 10, none, now));
        ASSERT_TRUE(tally.Add(&keys[i], address, now));
    }
    for (std::uint32_t i = 0; i < 20000; ++i) {
        const void* evicted = nullptr;
        tally.MakeRoom(0x0C000000 + i, 0, 10, evicted, now);
    }
    EXPECT_LE(tally.Remembered(), 10000u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(tally.RecentArrivals(static_cast<std::uint32_t>(0x0B000000 + i), now), 1u) << i;
    }
}

}  // namespace

namespace {

using Clock = COrluneAddressTally::Clock;
using std::chrono::milliseconds;

// A listener's tally of links that have not joined, with a grace of five
// seconds, 256 places and 16 links an address, under a churn flood: 300
// addresses come round by turns, one arrival every 10 ms, each link held
// until the tally closes it for a newcomer, so every place is taken by a
// link younger than the grace and every address comes every three seconds.
class ChurnFlood {
public:
    static constexpr std::size_t kAddresses = 300;
    static constexpr std::size_t kPlaces = 256;
    static constexpr std::size_t kPerAddress = 16;
    static constexpr milliseconds kTick{10};

    ChurnFlood() { m_tally.SetGrace(milliseconds(5000), true); }

    // A newcomer from address at now; its key, or nullptr when refused.
    const void* Arrive(std::uint32_t address) {
        const void* evicted = nullptr;
        if (!m_tally.MakeRoom(address, kPerAddress, kPlaces, evicted, m_now)) {
            return nullptr;
        }
        m_keys.emplace_back();
        EXPECT_TRUE(m_tally.Add(&m_keys.back(), address, m_now));
        return &m_keys.back();
    }
    // The flood goes on for this long.
    void Churn(milliseconds span) {
        for (milliseconds spent{0}; spent < span; spent += kTick) {
            Arrive(static_cast<std::uint32_t>(0x0A000000 + m_nNext++ % kAddresses));
            m_now += kTick;
        }
    }
    COrluneAddressTally m_tally;
    Clock::time_point m_now = Clock::time_point{} + std::chrono::hours(1);

private:
    std::list<char> m_keys;
    std::size_t m_nNext = 0;
};

// Honest hosts behind one address (a school's NAT, a terminal server) whose
// links all join a second after they connect, whether twenty come at once or
// one comes back twice a second: however many it brings, an address whose
// links join never ranks above the hosts whose links go without joining,
// and every one of its links is there when it joins.
TEST(AddressTally, AnAddressWhoseLinksJoinOutlastsAChurnFlood) {
    constexpr std::uint32_t kClass = 0x0100007F;
    constexpr milliseconds kJoinAfter{1000};
    struct Case {
        const char* name;
        std::size_t atOnce;
        milliseconds every;
        int rounds;
    };
    const Case cases[] = {
        {"twenty at once", 20, milliseconds(0), 1},
        {"one link twice a second for twenty seconds", 1, milliseconds(500), 40},
    };
    for (const Case& c : cases) {
        ChurnFlood flood;
        // Long enough for every churning address to count about eight recent
        // arrivals.
        flood.Churn(std::chrono::seconds(35));
        ASSERT_EQ(flood.m_tally.Size(), ChurnFlood::kPlaces) << c.name;
        struct Link {
            const void* key;
            Clock::time_point came;
        };
        std::list<Link> waiting;
        int joined = 0;
        int lost = 0;
        Clock::time_point nextRound = flood.m_now;
        int round = 0;
        while (round < c.rounds || !waiting.empty()) {
            if (round < c.rounds && flood.m_now >= nextRound) {
                for (std::size_t n = 0; n < c.atOnce; ++n) {
                    const void* key = flood.Arrive(kClass);
                    ASSERT_NE(key, nullptr) << c.name;
                    waiting.push_back({key, flood.m_now});
                }
                ++round;
                nextRound += c.every;
            }
            flood.Churn(ChurnFlood::kTick);
            for (auto it = waiting.begin(); it != waiting.end();) {
                if (flood.m_now - it->came < kJoinAfter) {
                    ++it;
                    continue;
                }
                if (flood.m_tally.Remove(it->key)) {
                    flood.m_tally.NoteAdmitted(kClass, flood.m_now);
                    ++joined;
                } else {
                    // Closed for a churning host's newcomer before it joined.
                    ++lost;
                }
                it = waiting.erase(it);
            }
        }
        EXPECT_EQ(lost, 0) << c.name << ": " << joined << " joined";
        EXPECT_EQ(flood.m_tally.RecentArrivals(kClass, flood.m_now), 0u) << c.name;
    }
}

// An admission takes one arrival off its address, and no more: credit is
// never saved up for arrivals yet to come.
TEST(AddressTally, AnAdmissionTakesOneArrivalOffAndSavesNothing) {
    COrluneAddressTally tally;
    const Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    const void* none = nullptr;
    for (int i = 0; i < 3; ++i) {
        tally.MakeRoom(kA, 0, 10, none, now);
    }
    tally.NoteAdmitted(kA, now);
    EXPECT_EQ(tally.RecentArrivals(kA, now), 2u);
    for (int i = 0; i < 4; ++i) {
        tally.NoteAdmitted(kA, now);
    }
    EXPECT_EQ(tally.RecentArrivals(kA, now), 0u);
    tally.MakeRoom(kA, 0, 10, none, now);
    tally.MakeRoom(kA, 0, 10, none, now);
    EXPECT_EQ(tally.RecentArrivals(kA, now), 2u);
    // An address never seen is not made up.
    tally.NoteAdmitted(kB, now);
    EXPECT_EQ(tally.RecentArrivals(kB, now), 0u);
}

}  // namespace
