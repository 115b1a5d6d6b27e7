#include "OrluneSnapToIntSliderCell.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orlune {

int OrluneSnapToIntSliderCell::Snap(double dValue) {
    if (std::isnan(dValue))
        return 0;
    // Clamped first: rounding a value beyond int's range is undefined.
    constexpr double kMin = std::numeric_limits<int>::min();
    constexpr double kMax = std::numeric_limits<int>::max();
    return static_cast<int>(std::round(std::clamp(dValue, kMin, kMax)));
}

void OrluneSnapToIntSliderCell::setDoubleValue(double dValue) {
    setValue(Snap(dValue));
}

}  // namespace orlune
