// The gate both listeners keep for connections not admitted yet: what it
// tells its owner about a newcomer, and what it counts.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneAdmissionGate.h"

namespace {

constexpr std::uint32_t kGateA = 0x0A00000A;
constexpr std::uint32_t kGateB = 0x0B00000A;

TEST(AdmissionGate, TellsItsOwnerWhatItDidWithANewcomer) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> held;
        std::uint32_t newcomer;
        std::optional<std::size_t> total;
        bool kept;
        int evicted;  // the held connection that makes room, -1 for none
        std::size_t fromAddress;
        std::size_t appliedTotal;
    };
    // Three in all, two from one address.
    const std::vector<Case> cases = {
        {"room left", {kGateA}, kGateA, std::nullopt, true, -1, 1, 3},
        {"its address at its bound", {kGateA, kGateA}, kGateA, std::nullopt, false, -1, 2, 3},
        {"every place taken", {kGateA, kGateA, kGateB}, kGateB, std::nullopt, true, 0, 1, 3},
        {"a bound in all of the owner's", {kGateA}, kGateB, std::size_t{1}, true, 0, 0, 1},
        {"no place in all", {}, kGateA, std::size_t{0}, false, -1, 0, 0},
    };
    for (const Case& c : cases) {
        COrluneAdmissionGate gate({3, 2, std::chrono::milliseconds(0)});
        std::vector<char> keys(c.held.size() + 1);
        for (std::size_t i = 0; i < c.held.size(); ++i) {
            ASSERT_TRUE(gate.Enter(c.held[i], &keys[i]).m_bKept) << c.name;
        }
        const COrluneAdmissionGate::Verdict verdict = gate.Enter(c.newcomer, &keys.back(), c.total);
        EXPECT_EQ(verdict.m_bKept, c.kept) << c.name;
        EXPECT_EQ(verdict.m_pEvicted, c.evicted < 0 ? nullptr : &keys[static_cast<std::size_t>(c.evicted)]) << c.name;
        EXPECT_EQ(verdict.m_nFromAddress, c.fromAddress) << c.name;
        EXPECT_EQ(verdict.m_nTotal, c.appliedTotal) << c.name;
        EXPECT_EQ(verdict.m_nPerAddress, 2u) << c.name;
        // The newcomer counted when kept, the one it replaced forgotten.
        EXPECT_EQ(gate.Forget(&keys.back()), c.kept) << c.name;
        if (c.evicted >= 0) {
            EXPECT_FALSE(gate.Forget(&keys[static_cast<std::size_t>(c.evicted)])) << c.name;
        }
    }
}

// An owner that makes its connection only after the gate let it in counts
// it then; until then it holds no place.
TEST(AdmissionGate, ANewcomerWithoutAKeyIsCountedOnlyWhenTheOwnerSaysSo) {
    COrluneAdmissionGate gate({3, 2, std::chrono::milliseconds(0)});
    char key = 0;
    ASSERT_TRUE(gate.Enter(kGateA, nullptr).m_bKept);
    EXPECT_EQ(gate.Size(), 0u);
    EXPECT_TRUE(gate.Count(&key, kGateA));
    EXPECT_FALSE(gate.Count(&key, kGateA));
    EXPECT_EQ(gate.Size(), 1u);
    EXPECT_TRUE(gate.Forget(&key));
    EXPECT_EQ(gate.Size(), 0u);
}

// Many hosts behind one address connect together and each asks to join a
// moment later: at its bound, an address's young connections do not count
// yet; once older than the grace they do.
TEST(AdmissionGate, AnAddressIsHeldToItsBoundOnlyByConnectionsPastTheGrace) {
    using std::chrono::milliseconds;
    const COrluneAdmissionGate::Clock::time_point start =
        COrluneAdmissionGate::Clock::time_point{} + std::chrono::hours(1);
    struct Case {
        int newcomerAtMs;
        bool kept;
        std::size_t counted;
    };
    // Two held from one address at 0 and 100 ms; a bound of two from one
    // address, a grace of five seconds.
    const Case cases[] = {
        {200, true, 0}, {5050, true, 1}, {5099, true, 1}, {5100, false, 2}, {60000, false, 2},
    };
    for (const Case& c : cases) {
        COrluneAdmissionGate gate({100, 2, milliseconds(5000), true});
        char held[2] = {};
        ASSERT_TRUE(gate.Enter(kGateA, &held[0], std::nullopt, start).m_bKept);
        ASSERT_TRUE(gate.Enter(kGateA, &held[1], std::nullopt, start + milliseconds(100)).m_bKept);
        char newcomer = 0;
        const auto verdict = gate.Enter(kGateA, &newcomer, std::nullopt, start + milliseconds(c.newcomerAtMs));
        EXPECT_EQ(verdict.m_bKept, c.kept) << c.newcomerAtMs << " ms";
        EXPECT_EQ(verdict.m_nFromAddress, c.counted) << c.newcomerAtMs << " ms";
    }
    // Without it, the bound holds from the first.
    COrluneAdmissionGate strict({100, 2, milliseconds(5000), false});
    char held[3] = {};
    ASSERT_TRUE(strict.Enter(kGateA, &held[0], std::nullopt, start).m_bKept);
    ASSERT_TRUE(strict.Enter(kGateA, &held[1], std::nullopt, start).m_bKept);
    EXPECT_FALSE(strict.Enter(kGateA, &held[2], std::nullopt, start + milliseconds(200)).m_bKept);
}

}  // namespace
