#include "controls/StudentCustomColors.h"

namespace orlune {

QColor CStudentCustomColors::fromDesignValues(int r, int g, int b, double alpha) {
    const auto channel = [](int value) { return static_cast<float>((value + 1) / 256.0); };
    return QColor::fromRgbF(channel(r), channel(g), channel(b), static_cast<float>(alpha));
}

QColor CStudentCustomColors::fernColor() {
    static const QColor color = fromDesignValues(98, 173, 87, 1);
    return color;
}

QColor CStudentCustomColors::killarneyColor() {
    static const QColor color = fromDesignValues(54, 112, 46, 1);
    return color;
}

QColor CStudentCustomColors::tundoraColor() {
    static const QColor color = fromDesignValues(71, 71, 71, 1);
    return color;
}

QColor CStudentCustomColors::silverChaliceColor() {
    static const QColor color = fromDesignValues(162, 162, 162, 1);
    return color;
}

QColor CStudentCustomColors::darkSilverChaliceColor() {
    static const QColor color = fromDesignValues(168, 168, 168, 1);
    return color;
}

QColor CStudentCustomColors::backgroundColor() {
    static const QColor color = fromDesignValues(255, 255, 255, 1);
    return color;
}

QColor CStudentCustomColors::clearRGBColor() {
    static const QColor color = fromDesignValues(255, 255, 255, 0);
    return color;
}

QColor CStudentCustomColors::azureRadianceColor() {
    static const QColor color = fromDesignValues(0, 117, 255, 1);
    return color;
}

QColor CStudentCustomColors::greyColor() {
    static const QColor color = fromDesignValues(166, 166, 166, 1);
    return color;
}

QColor CStudentCustomColors::greenTextColor() {
    static const QColor color = fromDesignValues(96, 163, 86, 1);
    return color;
}

QColor CStudentCustomColors::redTextColor() {
    static const QColor color = fromDesignValues(255, 88, 88, 1);
    return color;
}

}  // namespace orlune
