#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace orlune::test {

// How many pixels of the area (clipped to the image) have the colour's red,
// green and blue; alpha is not compared.
inline int CountPixels(const QImage& image, const QRect& area, QRgb colour) {
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            n += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
        }
    }
    return n;
}

inline int CountPixels(const QImage& image, QRgb colour) {
    return CountPixels(image, image.rect(), colour);
}

// How many pixels are of a clear colour: a greyed-out (disabled) picture and
// the style's grey frames have none.
inline int CountColourfulPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = QColor::fromRgb(image.pixel(x, y));
            n += colour.hsvSaturation() > 80 && colour.value() > 50 ? 1 : 0;
        }
    }
    return n;
}

}  // namespace orlune::test
