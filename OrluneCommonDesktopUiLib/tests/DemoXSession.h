#pragma once

#include <QColor>
#include <QRect>

#include <string>

namespace orlune::test {

// The private X server of the window tests: one 3840 x 1080 screen whose
// root is white, so a cover is visible as black.
// Name() is empty when the server could not be started (Error() says why);
// the tests then skip.
class DemoXSession {
public:
    static bool Start();
    static void Stop();
    static const std::string& Name();
    static const std::string& Error();
};

// Reads the screen (the root window with everything on it) through a
// connection of its own.
class ScreenPixels {
public:
    // True when every sampled pixel of the rectangle is black.
    static bool AllBlack(const QRect& area);
    // The colour at (x, y) as 0xRRGGBB; 0xFFFFFFFF when it cannot be read.
    static unsigned long PixelAt(int x, int y);
    // The colour as PixelAt reads it where it is drawn: 0xRRGGBB.
    static unsigned long Of(const QColor& colour) {
        return (static_cast<unsigned long>(colour.red()) << 16) | (static_cast<unsigned long>(colour.green()) << 8) |
               static_cast<unsigned long>(colour.blue());
    }
};

}  // namespace orlune::test
