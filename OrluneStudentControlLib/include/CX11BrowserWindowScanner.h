#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "capture/CScreenTileGrid.h"
#include "QSMBrowserDefinition.h"

namespace Platform {
class X11Connection;
}

namespace orlune {

// One viewable browser window as a scan found it.
struct ScannedBrowserWindow {
    // The top-level window (a child of the root) that holds the browser's
    // client window: the window manager's frame, or the client itself.
    std::uint32_t windowID = 0;
    // The top-level's bounds in root coordinates, border included.
    ScreenRect bounds;
    // The top extent of the frame (_NET_FRAME_EXTENTS), at most the
    // client's offset below the top-level's outer edge; 0 without a frame.
    std::int32_t titleBarHeight = 0;
    QSMBrowserDefinition browser;
    // The root's child directly above windowID, 0 when it is the top one.
    std::uint32_t aboveID = 0;
};

struct BrowserWindowScan {
    // The windows bottom to top, as the server stacks them.
    std::vector<ScannedBrowserWindow> windows;
    // The root's top child, 0 without children.
    std::uint32_t topmostID = 0;
    // Every child of the root, bottom to top.
    std::vector<std::uint32_t> stacking;
};

// Lists the browser windows of one X screen: the root's viewable top-level
// windows in stacking order, override-redirect ones included. A top-level is
// a browser's when any window inside it, down to the client search depth,
// belongs to a process (X-Resource, else the client's _NET_WM_PID) whose name
// (/proc/<pid>/comm) the lookup function knows: a browser window that another
// program reparents into a window of its own is still found. Its client is
// the window with WM_STATE inside it, else the top-level itself. What a
// top-level resolves to is kept until it leaves the root or a window is made,
// destroyed or reparented inside it (watched with SubstructureNotify on this
// connection), so a scan reads little more than the window tree and the
// browsers' geometry. A window that vanishes during a scan is left out. Used
// by one thread at a time; the connection outlives the scanner.
class CX11BrowserWindowScanner {
public:
    using Lookup = std::function<std::optional<QSMBrowserDefinition>(const std::string& processName)>;

    CX11BrowserWindowScanner(Platform::X11Connection& connection, Lookup lookup);

    // False when the window tree cannot be read.
    bool Scan(BrowserWindowScan& result);

    // The name of a process, without the line end; empty when unknown.
    static std::string ProcessName(std::uint32_t pid);

private:
    struct Known {
        bool bResolved = false;
        // Set for a browser's window.
        std::optional<QSMBrowserDefinition> browser;
        std::uint32_t clientID = 0;
        // The windows inside whose children this connection watches.
        std::vector<std::uint32_t> watched;
    };

    // Drops what is known of the top-levels inside which windows changed.
    void ForgetChanged();
    void Forget(std::unordered_map<std::uint32_t, Known>::iterator it);
    void Resolve(std::uint32_t topLevel, Known& known);
    // The top-level and the windows below it down to the search depth, at
    // most kClientSearchWindows; the children of each but the deepest are
    // watched from now on.
    std::vector<std::uint32_t> Subtree(std::uint32_t topLevel, std::vector<std::uint32_t>& watched);
    // The processes that own any of the windows, as the server knows them.
    std::vector<std::uint32_t> OwnerPids(const std::vector<std::uint32_t>& windows);
    std::uint32_t FindClient(std::uint32_t window, int depth);
    std::uint32_t ClientPid(std::uint32_t client);
    // The strip above the client inside its top-level: the frame's top
    // extent, never more than the client's own offset in the frame.
    std::int32_t FrameTop(std::uint32_t client, std::uint32_t topLevel, int border);
    std::int32_t ExtentsTop(std::uint32_t client);
    bool HasProperty(std::uint32_t window, unsigned long atom);

    Platform::X11Connection& m_connection;
    Lookup m_lookup;
    unsigned long m_atomWmState = 0;
    unsigned long m_atomWmPid = 0;
    unsigned long m_atomFrameExtents = 0;
    bool m_bHasXRes = false;
    std::unordered_map<std::uint32_t, Known> m_mapKnown;
    // Watched window -> the top-level it was found in.
    std::unordered_map<std::uint32_t, std::uint32_t> m_mapWatched;
};

}  // namespace orlune
