#include "QSMCheckBrowserWindows.h"

#include <algorithm>
#include <mutex>

#include "CX11Stacking.h"
#include "QSMInformationView.h"

namespace orlune {

namespace {

std::mutex g_extraLock;
std::vector<QSMBrowserDefinition> g_extraBrowsers;

std::uint32_t CoverID(const QSMInformationView& cover) {
    return static_cast<std::uint32_t>(cover.winId());
}

// On top, or just below the lowest shield while the attention screen is up.
bool IsAboveAll(const BrowserWindowScan& scan, std::uint32_t coverID) {
    const std::uint32_t shield = CX11Stacking::LowestShieldFor(coverID);
    if (shield == 0) {
        return scan.topmostID == coverID;
    }
    const auto at = std::find(scan.stacking.begin(), scan.stacking.end(), coverID);
    return at != scan.stacking.end() && std::next(at) != scan.stacking.end() && *std::next(at) == shield;
}

}  // namespace

const std::vector<QSMBrowserDefinition>& QSMCheckBrowserWindows::getSupportedBrowsers() {
    // Opera, Google Chrome and Firefox under the names of their Linux
    // processes ("firefox-esr" is the Debian build of Firefox), and Chromium,
    // the Chrome family's build that Debian ships: "chromium", or
    // "chromium-browser" where a package names it so, which the kernel cuts
    // to the 15 characters a process name keeps. Google's Chrome packages run
    // "chrome" on every channel. The other browsers of the list have no Linux
    // build, and Chrome's helper processes carry the browser's own name.
    static const std::vector<QSMBrowserDefinition> s_browsers = {
        {"opera", 0}, {"chrome", 0}, {"chromium", 0}, {"chromium-browse", 0}, {"firefox", 0}, {"firefox-esr", 0},
    };
    return s_browsers;
}

std::optional<QSMBrowserDefinition> QSMCheckBrowserWindows::findBrowser(const std::string& processName) {
    const QSMBrowserDefinition probe(processName, 0);
    for (const QSMBrowserDefinition& browser : getSupportedBrowsers()) {
        if (browser == probe) {
            return browser;
        }
    }
    std::lock_guard<std::mutex> lock(g_extraLock);
    for (const QSMBrowserDefinition& browser : g_extraBrowsers) {
        if (browser == probe) {
            return browser;
        }
    }
    return std::nullopt;
}

void QSMCheckBrowserWindows::SetExtraBrowsersForTesting(std::vector<QSMBrowserDefinition> extra) {
    std::lock_guard<std::mutex> lock(g_extraLock);
    g_extraBrowsers = std::move(extra);
}

ScreenRect QSMCheckBrowserWindows::computeCoverWindowBounds(const ScreenRect& window, std::int32_t titleBarHeight,
                                                            const ScreenRect& mainDisplay) {
    if (window.width == mainDisplay.width && window.height == mainDisplay.height) {
        return window;
    }
    // The height comes from a property any client may write on its own
    // window; a made-up one must not uncover the whole browser.
    const std::int32_t top = std::clamp(titleBarHeight, 0, kMaxTitleBarHeight);
    return ScreenRect{window.x, window.y + top, window.width, window.height - top};
}

std::shared_ptr<QSMInformationView> QSMCheckBrowserWindows::createCoverWindowForBrowser(
    const QSMBrowserDefinition& browser, const ScreenRect& rect, const QSMBlockBrowserSettings& settings,
    std::uint32_t windowID) {
    auto pCover =
        std::make_shared<QSMInformationView>(QRect(rect.x, rect.y, rect.width, rect.height), settings.getTextMessage());
    // Not managed by the window manager, never focused: the browser keeps
    // its place and the student's typing goes nowhere new.
    pCover->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    pCover->setAttribute(Qt::WA_ShowWithoutActivating);
    pCover->setBgColor(settings.getBackgroundColor());
    pCover->setTextColor(settings.getTextColor());
    pCover->setAlignment(1);
    // The view's own size rule (a twentieth of its height): the notice stays
    // readable on a browser of any size, not the desktop's small default font.
    pCover->setFontSize(0);
    pCover->setWindowOpacity(settings.getBackgroundColor().alphaF());
    pCover->setGeometry(rect.x, rect.y, rect.width, rect.height);
    pCover->show();
    OrderAbove(*pCover, browser, windowID);
    return pCover;
}

void QSMCheckBrowserWindows::OrderAbove(const QSMInformationView& cover, const QSMBrowserDefinition& browser,
                                        std::uint32_t windowID) {
    if ((browser.getFlags() & QSMBrowserDefinition::kFlagAboveAll) != 0) {
        CX11Stacking::PlaceAboveAll(CoverID(cover));
    } else {
        CX11Stacking::PlaceAbove(CoverID(cover), windowID);
    }
}

void QSMCheckBrowserWindows::ApplyScan(std::vector<QSMBrowserWindowProp>& winContainer, const BrowserWindowScan& scan,
                                       const ScreenRect& mainDisplay, const QSMBlockBrowserSettings& settings) {
    for (const ScannedBrowserWindow& window : scan.windows) {
        const ScreenRect coverRect = computeCoverWindowBounds(window.bounds, window.titleBarHeight, mainDisplay);
        const QSMBrowserWindowProp seen(window.windowID, window.bounds.x, window.bounds.y, window.bounds.width,
                                        window.bounds.height);
        auto found = std::find_if(winContainer.begin(), winContainer.end(),
                                  [&](const QSMBrowserWindowProp& entry) { return entry.compare(seen) != -1; });
        if (coverRect.height <= 0 || coverRect.width <= 0) {
            // Nothing below the title bar to cover.
            if (found != winContainer.end()) {
                if (found->getOverLapWindow()) {
                    found->getOverLapWindow()->close();
                }
                winContainer.erase(found);
            }
            continue;
        }
        if (found == winContainer.end()) {
            const QSMBlockBrowserSettings copy = QSMBlockBrowserSettings::copyOf(&settings);
            QSMBrowserWindowProp entry = seen;
            entry.setOverLapWindow(createCoverWindowForBrowser(window.browser, coverRect, copy, window.windowID));
            winContainer.push_back(std::move(entry));
            continue;
        }
        const std::shared_ptr<QSMInformationView>& pCover = found->getOverLapWindow();
        if (!pCover) {
            continue;
        }
        if (found->compare(seen) == 1) {
            *found = QSMBrowserWindowProp(seen.getWindowID(), seen.getX(), seen.getY(), seen.getWidth(),
                                          seen.getHeight(), pCover);
        }
        // Also when only the title bar changed (a frame decorated late).
        if (pCover->geometry() != QRect(coverRect.x, coverRect.y, coverRect.width, coverRect.height)) {
            pCover->setGeometry(coverRect.x, coverRect.y, coverRect.width, coverRect.height);
            pCover->update();
        }
        // Restacking only when something came between keeps the server quiet.
        const bool bAboveAll = (window.browser.getFlags() & QSMBrowserDefinition::kFlagAboveAll) != 0;
        const std::uint32_t coverID = CoverID(*pCover);
        const bool bInPlace = bAboveAll ? IsAboveAll(scan, coverID) : window.aboveID == coverID;
        // Another client may unmap the cover; restacking alone leaves the
        // browser bare.
        const bool bMapped = CX11Stacking::MapIfHidden(coverID);
        if (!bInPlace || bMapped) {
            OrderAbove(*pCover, window.browser, window.windowID);
        }
    }
    CheckPairs(winContainer, scan);
}

void QSMCheckBrowserWindows::CheckPairs(std::vector<QSMBrowserWindowProp>& winContainer,
                                        const BrowserWindowScan& scan) {
    std::erase_if(winContainer, [&](const QSMBrowserWindowProp& entry) {
        const bool bSeen = std::any_of(scan.windows.begin(), scan.windows.end(), [&](const ScannedBrowserWindow& w) {
            return static_cast<std::int64_t>(w.windowID) == entry.getWindowID();
        });
        if (!bSeen && entry.getOverLapWindow()) {
            entry.getOverLapWindow()->close();
        }
        return !bSeen;
    });
}

void QSMCheckBrowserWindows::CleanWindowsContainer(std::vector<QSMBrowserWindowProp>& winContainer) {
    while (!winContainer.empty()) {
        if (const auto& pCover = winContainer.back().getOverLapWindow()) {
            pCover->close();
        }
        winContainer.pop_back();
    }
}

}  // namespace orlune
