// The picture limits whose behaviour tests would have to build frames of
// hundreds of mebibytes: each figure typed here, so that one that changes by
// mistake fails.

#include <cstdint>

#include <gtest/gtest.h>

#include "OrluneImagesLimits.h"

// A namespace of its own: the suite's sources are compiled in batches.
namespace images_limits {

TEST(ImagesLimits, EachFigureIsTheOneTheBehaviourNeeds) {
    struct Row {
        const char* name;
        std::uint64_t product;
        std::uint64_t typed;
    };
    const Row rows[] = {
        {"decoded picture", orlune::limits::kDecodedPictureBytes, 256u * 1024 * 1024},
        {"joined frame side", orlune::limits::kJoinedFrameSide, 16384},
        {"joined frame", orlune::limits::kJoinedFrameBytes, 256u * 1024 * 1024},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.product, row.typed) << row.name;
    }
}

}  // namespace images_limits
