#pragma once

#include <cstdint>

namespace orlune {

// The kind of a classroom action the teacher runs on students. 0 is "no
// kind"; 3, 4, 7 and 8 name no feature.
enum FeatureType : std::uint32_t {
    eFeatureNone = 0,
    eFeatureDemo = 1,
    eFeatureShowcase = 2,
    eFeatureBlankScreen = 5,
    eFeatureBlockWeb = 6,
    eFeatureLiveView = 9,
    eFeatureControl = 10,
    eFeatureWakeOnLAN = 11,
};

}  // namespace orlune
