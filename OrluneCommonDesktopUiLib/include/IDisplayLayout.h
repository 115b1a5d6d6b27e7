#pragma once

#include <QRect>

#include <functional>
#include <vector>

namespace orlune {

// The displays the demo display covers, as the windowing system arranges
// them: rectangles in global coordinates with the origin at the top left,
// the primary display first. A display whose rectangle equals an earlier
// one shows the same picture (a mirror).
//
// The changed callback is called on the main thread once for every single
// change the system reports (a display added, removed or moved); a burst of
// changes gives a burst of calls. Setting an empty callback stops the calls.
// Everything is used on the main thread.
class IDisplayLayout {
public:
    virtual ~IDisplayLayout() = default;

    virtual std::vector<QRect> Displays() const = 0;
    // The part of the primary display that ordinary windows may use (without
    // panels and docks); empty without a display.
    virtual QRect PrimaryVisibleArea() const = 0;
    virtual void SetChangedCallback(std::function<void()> callback) = 0;
};

}  // namespace orlune
