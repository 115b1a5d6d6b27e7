// The tally of connections not admitted yet: the bounds per address and in
// all, and which connection makes room for a newcomer when all are taken.

#include <array>
#include <cstddef>
#include <cstdint>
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
