#pragma once

#include <QSlider>

namespace orlune {

// A slider that only rests on whole values: a fractional value is rounded to
// the nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
class OrluneSnapToIntSliderCell : public QSlider {
public:
    using QSlider::QSlider;

    void setDoubleValue(double dValue);
    static int Snap(double dValue);
};

}  // namespace orlune
