#pragma once

namespace orlune {

// How much an in-window alert strip grows (positive) or shrinks (negative)
// so that its message shows in full, up to three lines; longer messages
// scroll. messageHeight is the message wrapped to the text area's width
// (measured at most three lines high), lineHeight one line of it, and
// shownHeight the text area's current height. The strip's top edge stays
// put: the caller moves its bottom by the amount.
double AlertHeightChange(double messageHeight, double lineHeight, double shownHeight);

}  // namespace orlune
