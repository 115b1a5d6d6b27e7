// The side channels' limits whose behaviour tests would wait the real time
// or hang on the machine's speed: each figure typed here, so that one that
// changes by mistake fails.

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "OrluneDemoReceiverEngine.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneNetworkCommonLimits.h"
#include "OrluneTransportEngine.h"

// A namespace of its own: the suite's sources are compiled in batches.
namespace network_common_limits {

using namespace std::chrono_literals;

// Times compare in milliseconds, so a figure in other units still counts.
template <typename Rep, typename Period>
std::uint64_t Ms(std::chrono::duration<Rep, Period> time) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
}

TEST(NetworkCommonLimits, EachFigureIsTheOneTheBehaviourNeeds) {
    struct Row {
        const char* name;
        std::uint64_t product;
        std::uint64_t typed;
    };
    const COrluneTransportEngine::Limits transport;
    const COrluneDemoReceiverEngine::Limits receiver;
    const COrluneDemoSenderEngine::Limits sender;
    const Row rows[] = {
        {"unadmitted connections per address", transport.m_nUnadmittedPerAddress, 8},
        {"admission deadline", Ms(transport.m_admissionDeadline), Ms(10s)},
        {"demo receive backlog", receiver.m_nBacklogBytes, 64u * 1024 * 1024},
        {"demo shown width", receiver.m_nShownWidth, 65535},
        {"demo shown height", receiver.m_nShownHeight, 65535},
        {"demo shown pixels", receiver.m_nShownPixels, 192u * 1024 * 1024 / 4},
        {"demo send backlog", sender.m_nBacklogBytes, 4u * 1024 * 1024},
        {"demo frame interval", Ms(orlune::limits::kDemoFrameInterval), Ms(100ms)},
        {"remote-control frame interval", Ms(orlune::limits::kRemoteControlFrameInterval), Ms(100ms)},
        {"shortest thumbnail request interval", Ms(orlune::limits::kThumbnailRequestMinInterval), Ms(1s)},
        {"live-view pictures in flight", orlune::limits::kPicturesInFlight, 3},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}

}  // namespace network_common_limits
