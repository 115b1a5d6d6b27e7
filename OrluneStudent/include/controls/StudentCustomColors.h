#pragma once

#include <QColor>

namespace orlune {

// The student windows' named colours. Each is built from 8-bit design values
// (r, g, b) as ((r + 1) / 256, (g + 1) / 256, (b + 1) / 256, alpha), so a
// design value of 0 is 1/256 and 255 is fully on. No colour management.
class CStudentCustomColors {
public:
    static QColor fernColor();
    static QColor killarneyColor();
    static QColor tundoraColor();
    static QColor silverChaliceColor();
    static QColor darkSilverChaliceColor();
    static QColor backgroundColor();
    static QColor clearRGBColor();
    static QColor azureRadianceColor();
    static QColor greyColor();
    static QColor greenTextColor();
    static QColor redTextColor();

    // The conversion the named colours use, for other design values.
    static QColor fromDesignValues(int r, int g, int b, double alpha);
};

}  // namespace orlune
