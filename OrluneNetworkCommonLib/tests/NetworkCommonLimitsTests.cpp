// The side channels' limits whose behaviour tests would wait the real time
// or hang on the machine's speed: each figure typed here, so that one that
// changes by mistake fails.

#include <chrono>

#include <gtest/gtest.h>

#include "OrluneDemoReceiverEngine.h"
#include "OrluneDemoSenderEngine.h"
#include "OrluneLimitPins.h"
#include "OrluneNetworkCommonLimits.h"
#include "OrluneTransportEngine.h"

TEST(NetworkCommonLimits, EachFigureIsTheOneTheBehaviourNeeds) {
    using namespace std::chrono_literals;
    const COrluneTransportEngine::Limits transport;
    const COrluneDemoReceiverEngine::Limits receiver;
    orlune::test::ExpectLimitPins({
        {"unadmitted connections per address", transport.m_nUnadmittedPerAddress, 8},
        {"admission deadline", transport.m_admissionDeadline, 10s},
        {"demo receive backlog", receiver.m_nBacklogBytes, 64u * 1024 * 1024},
        {"demo shown width", receiver.m_nShownWidth, 65535},
        {"demo shown height", receiver.m_nShownHeight, 65535},
        {"demo shown pixels", receiver.m_nShownPixels, 192u * 1024 * 1024 / 4},
        {"demo frame interval", orlune::limits::kDemoFrameInterval, 100ms},
        {"remote-control frame interval", orlune::limits::kRemoteControlFrameInterval, 100ms},
        {"shortest thumbnail request interval", orlune::limits::kThumbnailRequestMinInterval, 1s},
        {"live-view pictures in flight", orlune::limits::kPicturesInFlight, 3},
    });
}
