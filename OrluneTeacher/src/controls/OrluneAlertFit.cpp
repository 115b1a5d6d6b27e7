#include "controls/OrluneAlertFit.h"

#include <algorithm>
#include <cmath>

namespace orlune {

namespace {
constexpr int kMaxShownLines = 3;

// Whole lines, rounded up in single precision like the layout measures.
int Lines(double height, double lineHeight) {
    return static_cast<int>(std::ceil(static_cast<float>(height / lineHeight)));
}
}  // namespace

double AlertHeightChange(double messageHeight, double lineHeight, double shownHeight) {
    // An empty font (no line height) gives nothing to fit to.
    if (!(lineHeight > 0) || !std::isfinite(messageHeight) || !std::isfinite(shownHeight))
        return 0;
    const int nNeeded = Lines(messageHeight, lineHeight);
    const int nShown = Lines(shownHeight, lineHeight);
    if (nNeeded > nShown && nShown < kMaxShownLines)
        return lineHeight * (std::min(nNeeded, kMaxShownLines) - nShown);
    if (nNeeded < nShown)
        return -lineHeight * (nShown - nNeeded);
    return 0;
}

}  // namespace orlune
