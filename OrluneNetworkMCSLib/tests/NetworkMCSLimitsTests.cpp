// The multipoint layer's limits that no behaviour test meets at their real
// figure without waiting or filling that much: each typed here, so that one
// changed by mistake fails.

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "OrluneMCSConnection.h"
#include "OrluneMCSNodeController.h"
#include "OrluneNetworkMCSLimits.h"
#include "OrluneQueuedBytesBudget.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct LimitCase {
    const char* name;
    std::uint64_t product;
    std::uint64_t typed;
};

std::uint64_t Ms(milliseconds time) {
    return static_cast<std::uint64_t>(time.count());
}

TEST(NetworkMCSLimits, EachLimitHasItsFigure) {
    const auto& budget = *COrluneMCSConnection::GetLinksBudget();
    const COrluneMCSNodeController::Limits node;
    const COrluneAdmissionGate::Limits unjoined = COrluneMCSProvider::UnjoinedLimits();
    const LimitCase cases[] = {
        {"queued bytes of all the top's links", budget.GetBudget(), 32u * 1024 * 1024},
        {"queued bytes of the top's links to one address", budget.GetShare(), 16u * 1024 * 1024},
        {"socket time-outs of silence before a peer is probed", orlune::limits::kPeerSilenceTimeouts, 1},
        {"links not joined from one address", unjoined.m_nPerAddress, 16},
        {"grace of a dismissed link (ms)", Ms(node.m_dismissGrace), Ms(seconds{2})},
    };
    for (const LimitCase& c : cases) {
        EXPECT_EQ(c.product, c.typed) << c.name;
    }
}

}  // namespace
