#include "CX11BrowserWindowScanner.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include "OrluneStudentControlLimits.h"
#include "X11Connection.h"

namespace orlune {

namespace {

// Window managers put the client one or two levels inside their frame.
constexpr auto kMaxClientDepth = static_cast<int>(orlune::limits::kClientSearchDepth);
constexpr std::size_t kMaxSearchWindows = orlune::limits::kClientSearchWindows;

}  // namespace

CX11BrowserWindowScanner::CX11BrowserWindowScanner(Platform::X11Connection& connection, Lookup lookup)
    : m_connection(connection), m_lookup(std::move(lookup)) {
    ::Display* pDisplay = m_connection.Get();
    m_atomWmState = XInternAtom(pDisplay, "WM_STATE", False);
    m_atomWmPid = XInternAtom(pDisplay, "_NET_WM_PID", False);
    m_atomFrameExtents = XInternAtom(pDisplay, "_NET_FRAME_EXTENTS", False);
    int nEvent = 0;
    int nError = 0;
    int nMajor = 0;
    int nMinor = 0;
    m_bHasXRes = XResQueryExtension(pDisplay, &nEvent, &nError) != 0 &&
                 XResQueryVersion(pDisplay, &nMajor, &nMinor) != 0 && (nMajor > 1 || (nMajor == 1 && nMinor >= 2));
}

bool CX11BrowserWindowScanner::Scan(BrowserWindowScan& result) {
    result = {};
    ::Display* pDisplay = m_connection.Get();
    ForgetChanged();
    ::Window rootReturn = 0;
    ::Window parent = 0;
    ::Window* pChildren = nullptr;
    unsigned nChildren = 0;
    if (XQueryTree(pDisplay, m_connection.Root(), &rootReturn, &parent, &pChildren, &nChildren) == 0) {
        return false;
    }
    std::vector<std::uint32_t> children(pChildren, pChildren + nChildren);
    if (pChildren != nullptr) {
        XFree(pChildren);
    }
    result.topmostID = children.empty() ? 0 : children.back();
    result.stacking = children;
    std::unordered_set<std::uint32_t> present(children.begin(), children.end());
    for (auto it = m_mapKnown.begin(); it != m_mapKnown.end();) {
        if (present.count(it->first) != 0) {
            ++it;
        } else {
            auto gone = it++;
            Forget(gone);
        }
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::uint32_t topLevel = children[i];
        Known& known = m_mapKnown[topLevel];
        if (known.bResolved && !known.browser) {
            continue;
        }
        if (!known.bResolved) {
            Resolve(topLevel, known);
            if (!known.browser) {
                continue;
            }
        }
        XWindowAttributes attributes{};
        // Status 0: the window went away since the tree was read.
        if (XGetWindowAttributes(pDisplay, topLevel, &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        ScannedBrowserWindow window;
        window.windowID = topLevel;
        window.bounds = ScreenRect{attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                                   attributes.height + 2 * attributes.border_width};
        window.titleBarHeight = FrameTop(known.clientID, topLevel, attributes.border_width);
        window.browser = *known.browser;
        window.aboveID = i + 1 < children.size() ? children[i + 1] : 0;
        result.windows.push_back(std::move(window));
    }
    return true;
}

void CX11BrowserWindowScanner::ForgetChanged() {
    ::Display* pDisplay = m_connection.Get();
    std::unordered_set<std::uint32_t> changed;
    while (XPending(pDisplay) > 0) {
        XEvent event;
        XNextEvent(pDisplay, &event);
        // Mapping, moving and restacking inside a top-level change no owner.
        if (event.type != CreateNotify && event.type != DestroyNotify && event.type != ReparentNotify) {
            continue;
        }
        // The watched window whose children changed.
        if (const auto at = m_mapWatched.find(static_cast<std::uint32_t>(event.xany.window));
            at != m_mapWatched.end()) {
            changed.insert(at->second);
        }
    }
    for (const std::uint32_t topLevel : changed) {
        if (const auto it = m_mapKnown.find(topLevel); it != m_mapKnown.end()) {
            Forget(it);
        }
    }
}

void CX11BrowserWindowScanner::Forget(std::unordered_map<std::uint32_t, Known>::iterator it) {
    for (const std::uint32_t window : it->second.watched) {
        if (const auto at = m_mapWatched.find(window); at != m_mapWatched.end() && at->second == it->first) {
            m_mapWatched.erase(at);
        }
    }
    m_mapKnown.erase(it);
}

void CX11BrowserWindowScanner::Resolve(std::uint32_t topLevel, Known& known) {
    ::Display* pDisplay = m_connection.Get();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(pDisplay, topLevel, &attributes) == 0) {
        return;
    }
    if (attributes.c_class == InputOnly) {
        // Nothing to see, and no window to see inside it.
        known.bResolved = true;
        return;
    }
    if (attributes.map_state != IsViewable) {
        // Asked again once it shows; its client may not be inside yet.
        return;
    }
    // A window taken over by a window of another program may sit anywhere
    // below the top-level: every one down to the search depth counts, also
    // inside override-redirect windows, which no window manager frames.
    std::vector<std::uint32_t> watched;
    const std::vector<std::uint32_t> windows = Subtree(topLevel, watched);
    for (const std::uint32_t window : watched) {
        m_mapWatched[window] = topLevel;
    }
    known.watched = std::move(watched);
    std::uint32_t client = FindClient(topLevel, 0);
    bool bSettled = true;
    if (client == 0) {
        // No window manager marks a client here: the top-level is its own
        // client, unless it is a frame whose client is not marked yet, which
        // is asked again next scan.
        client = topLevel;
        bSettled = attributes.override_redirect || windows.size() == 1;
    }
    std::vector<std::uint32_t> pids = OwnerPids(windows);
    if (const std::uint32_t clientPid = ClientPid(client); clientPid != 0) {
        pids.push_back(clientPid);
    }
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    known.clientID = client;
    known.browser.reset();
    for (const std::uint32_t pid : pids) {
        const std::string name = ProcessName(pid);
        if (!name.empty() && m_lookup) {
            known.browser = m_lookup(name);
        }
        if (known.browser) {
            break;
        }
    }
    known.bResolved = bSettled;
}

std::vector<std::uint32_t> CX11BrowserWindowScanner::Subtree(std::uint32_t topLevel,
                                                             std::vector<std::uint32_t>& watched) {
    ::Display* pDisplay = m_connection.Get();
    std::vector<std::uint32_t> windows{topLevel};
    std::vector<std::uint32_t> level{topLevel};
    for (int depth = 0; depth < kMaxClientDepth && !level.empty(); ++depth) {
        std::vector<std::uint32_t> next;
        for (const std::uint32_t window : level) {
            if (windows.size() >= kMaxSearchWindows) {
                break;
            }
            // Watched before it is read: a child that comes or goes after
            // the read is told by an event.
            XSelectInput(pDisplay, window, SubstructureNotifyMask);
            watched.push_back(window);
            ::Window rootReturn = 0;
            ::Window parent = 0;
            ::Window* pChildren = nullptr;
            unsigned nChildren = 0;
            if (XQueryTree(pDisplay, window, &rootReturn, &parent, &pChildren, &nChildren) == 0) {
                continue;
            }
            const std::size_t room = kMaxSearchWindows - windows.size();
            const std::size_t taken = std::min<std::size_t>(nChildren, room);
            windows.insert(windows.end(), pChildren, pChildren + taken);
            next.insert(next.end(), pChildren, pChildren + taken);
            if (pChildren != nullptr) {
                XFree(pChildren);
            }
        }
        level = std::move(next);
    }
    return windows;
}

std::vector<std::uint32_t> CX11BrowserWindowScanner::OwnerPids(const std::vector<std::uint32_t>& windows) {
    std::vector<std::uint32_t> pids;
    if (!m_bHasXRes || windows.empty()) {
        return pids;
    }
    // One request for all: the server answers with the pid of each client
    // that owns one of the windows.
    std::vector<XResClientIdSpec> specs;
    specs.reserve(windows.size());
    for (const std::uint32_t window : windows) {
        specs.push_back(XResClientIdSpec{window, XRES_CLIENT_ID_PID_MASK});
    }
    long nIds = 0;
    XResClientIdValue* pIds = nullptr;
    if (XResQueryClientIds(m_connection.Get(), static_cast<long>(specs.size()), specs.data(), &nIds, &pIds) !=
        Success) {
        return pids;
    }
    for (long i = 0; i < nIds; ++i) {
        if (const pid_t pid = XResGetClientPid(&pIds[i]); pid > 0) {
            pids.push_back(static_cast<std::uint32_t>(pid));
        }
    }
    XResClientIdsDestroy(nIds, pIds);
    return pids;
}

std::uint32_t CX11BrowserWindowScanner::FindClient(std::uint32_t window, int depth) {
    if (HasProperty(window, m_atomWmState)) {
        return window;
    }
    if (depth >= kMaxClientDepth) {
        return 0;
    }
    ::Window rootReturn = 0;
    ::Window parent = 0;
    ::Window* pChildren = nullptr;
    unsigned nChildren = 0;
    if (XQueryTree(m_connection.Get(), window, &rootReturn, &parent, &pChildren, &nChildren) == 0) {
        return 0;
    }
    std::vector<std::uint32_t> children(pChildren, pChildren + nChildren);
    if (pChildren != nullptr) {
        XFree(pChildren);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (const std::uint32_t client = FindClient(*it, depth + 1); client != 0) {
            return client;
        }
    }
    return 0;
}

bool CX11BrowserWindowScanner::HasProperty(std::uint32_t window, unsigned long atom) {
    Atom type = None;
    int format = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* pData = nullptr;
    const int status = XGetWindowProperty(m_connection.Get(), window, atom, 0, 0, False, AnyPropertyType, &type,
                                          &format, &nItems, &nAfter, &pData);
    if (pData != nullptr) {
        XFree(pData);
    }
    return status == Success && type != None;
}

std::uint32_t CX11BrowserWindowScanner::ClientPid(std::uint32_t client) {
    ::Display* pDisplay = m_connection.Get();
    if (m_bHasXRes) {
        XResClientIdSpec spec{client, XRES_CLIENT_ID_PID_MASK};
        long nIds = 0;
        XResClientIdValue* pIds = nullptr;
        if (XResQueryClientIds(pDisplay, 1, &spec, &nIds, &pIds) == Success) {
            pid_t pid = -1;
            for (long i = 0; i < nIds && pid < 0; ++i) {
                pid = XResGetClientPid(&pIds[i]);
            }
            XResClientIdsDestroy(nIds, pIds);
            if (pid > 0) {
                return static_cast<std::uint32_t>(pid);
            }
        }
    }
    // Clients that connect over the network have no pid the server knows;
    // many set it themselves.
    Atom type = None;
    int format = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* pData = nullptr;
    std::uint32_t pid = 0;
    if (XGetWindowProperty(pDisplay, client, m_atomWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &nItems, &nAfter,
                           &pData) == Success &&
        type == XA_CARDINAL && format == 32 && nItems == 1 && pData != nullptr) {
        pid = static_cast<std::uint32_t>(*reinterpret_cast<unsigned long*>(pData));
    }
    if (pData != nullptr) {
        XFree(pData);
    }
    return pid;
}

std::int32_t CX11BrowserWindowScanner::FrameTop(std::uint32_t client, std::uint32_t topLevel, int border) {
    // The title bar is the part of the window manager's frame above the
    // client, and only the manager can move the client inside its frame.
    // _NET_FRAME_EXTENTS, which any client may write, counts up to that
    // strip and no further; a client that is its own top-level has none.
    if (client == topLevel) {
        return 0;
    }
    ::Window child = 0;
    int x = 0;
    int y = 0;
    if (XTranslateCoordinates(m_connection.Get(), client, topLevel, 0, 0, &x, &y, &child) == 0) {
        return 0;
    }
    const std::int32_t decoration = std::max(0, y + border);
    return std::min(ExtentsTop(client), decoration);
}

std::int32_t CX11BrowserWindowScanner::ExtentsTop(std::uint32_t client) {
    Atom type = None;
    int format = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* pData = nullptr;
    std::int32_t top = 0;
    // left, right, top, bottom
    if (XGetWindowProperty(m_connection.Get(), client, m_atomFrameExtents, 0, 4, False, XA_CARDINAL, &type, &format,
                           &nItems, &nAfter, &pData) == Success &&
        type == XA_CARDINAL && format == 32 && nItems == 4 && pData != nullptr) {
        const unsigned long value = reinterpret_cast<unsigned long*>(pData)[2];
        top = static_cast<std::int32_t>(std::min<unsigned long>(value, CScreenTileGrid::kMaxSide));
    }
    if (pData != nullptr) {
        XFree(pData);
    }
    return top;
}

std::string CX11BrowserWindowScanner::ProcessName(std::uint32_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!file || !std::getline(file, name) || name.size() > orlune::limits::kProcessNameBytes) {
        return {};
    }
    return name;
}

}  // namespace orlune
