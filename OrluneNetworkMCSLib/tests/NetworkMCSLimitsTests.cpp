// The multipoint layer's limits that no behaviour test meets at their real
// figure without waiting or filling that much: each typed here, so that one
// changed by mistake fails.

#include <chrono>

#include <gtest/gtest.h>

#include "OrluneLimitPins.h"
#include "OrluneMCSConnection.h"
#include "OrluneMCSNodeController.h"
#include "OrluneNetworkMCSLimits.h"
#include "OrluneQueuedBytesBudget.h"

TEST(NetworkMCSLimits, EachLimitHasItsFigure) {
    using std::chrono::seconds;
    const auto& budget = *COrluneMCSConnection::GetLinksBudget();
    const COrluneMCSNodeController::Limits node;
    const COrluneAdmissionGate::Limits unjoined = COrluneMCSProvider::UnjoinedLimits();
    orlune::test::ExpectLimitPins({
        {"queued bytes of all the top's links", budget.GetBudget(), 32u * 1024 * 1024},
        {"queued bytes of the top's links to one address", budget.GetShare(), 16u * 1024 * 1024},
        {"socket time-outs of silence before a peer is probed", orlune::limits::kPeerSilenceTimeouts, 1},
        {"links not joined from one address", unjoined.m_nPerAddress, 16},
        {"grace of a dismissed link (ms)", node.m_dismissGrace, seconds{2}},
    });
}
