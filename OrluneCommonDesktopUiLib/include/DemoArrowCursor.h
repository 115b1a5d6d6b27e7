#pragma once

#include <QImage>

namespace orlune {

// The picture the demo view draws for the sender's cursor: a black arrow with
// a white edge whose tip is the top-left pixel (0, 0), which is opaque. The
// X server offers no image of the standard arrow, so the view draws its own.
// The same image every call; made on first use on the main thread.
const QImage& DemoArrowCursor();

}  // namespace orlune
