#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CX11BrowserWindowScanner.h"
#include "QSMBlockBrowserSettings.h"
#include "QSMBrowserDefinition.h"
#include "QSMBrowserWindowProp.h"

namespace orlune {

class QSMInformationView;

// The supported browsers and what one scan does with the covers.
//
// The table holds the process names the browsers run under on Linux; a
// window is a browser's only when its process name equals an entry
// exactly. Every operation that touches covers runs on the main thread.
class QSMCheckBrowserWindows {
public:
    static const std::vector<QSMBrowserDefinition>& getSupportedBrowsers();
    // The entry with exactly this name.
    static std::optional<QSMBrowserDefinition> findBrowser(const std::string& processName);
    // Adds entries that tests look up as well; empty clears them.
    static void SetExtraBrowsersForTesting(std::vector<QSMBrowserDefinition> extra);

    // Title bars higher than this count as this high.
    static constexpr std::int32_t kMaxTitleBarHeight = 128;

    // The cover of a window's bounds (top-left coordinates): the bounds
    // unchanged when they equal the main display's size, else without the
    // top strip of titleBarHeight. Empty (height <= 0) when the window is
    // no taller than its title bar.
    static ScreenRect computeCoverWindowBounds(const ScreenRect& window, std::int32_t titleBarHeight,
                                               const ScreenRect& mainDisplay);

    // A new cover over rect, stacked directly above the browser's window
    // (above everything for an "above all" browser).
    static std::shared_ptr<QSMInformationView> createCoverWindowForBrowser(const QSMBrowserDefinition& browser,
                                                                           const ScreenRect& rect,
                                                                           const QSMBlockBrowserSettings& settings,
                                                                           std::uint32_t windowID);

    // One scan's result applied to the covers: new windows get one, moved
    // or resized ones carry theirs along, every cover sits directly above
    // its window, and covers of windows the scan no longer saw are closed
    // (CheckPairs), all of them in this one step.
    static void ApplyScan(std::vector<QSMBrowserWindowProp>& winContainer, const BrowserWindowScan& scan,
                          const ScreenRect& mainDisplay, const QSMBlockBrowserSettings& settings);
    static void CheckPairs(std::vector<QSMBrowserWindowProp>& winContainer, const BrowserWindowScan& scan);
    // Closes every cover, last first, and empties the list.
    static void CleanWindowsContainer(std::vector<QSMBrowserWindowProp>& winContainer);

private:
    static void OrderAbove(const QSMInformationView& cover, const QSMBrowserDefinition& browser,
                           std::uint32_t windowID);
};

}  // namespace orlune
