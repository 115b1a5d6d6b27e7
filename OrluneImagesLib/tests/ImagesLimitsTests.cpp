// The picture limits whose behaviour tests would have to build frames of
// hundreds of mebibytes: each figure typed here, so that one that changes by
// mistake fails.

#include <gtest/gtest.h>

#include "OrluneImagesLimits.h"
#include "OrluneLimitPins.h"

TEST(ImagesLimits, EachFigureIsTheOneTheBehaviourNeeds) {
    orlune::test::ExpectLimitPins({
        {"decoded picture", orlune::limits::kDecodedPictureBytes, 256u * 1024 * 1024},
        {"joined frame side", orlune::limits::kJoinedFrameSide, 16384},
        {"joined frame", orlune::limits::kJoinedFrameBytes, 256u * 1024 * 1024},
    });
}
