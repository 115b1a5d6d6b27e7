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
        it = present.count(it->first) != 0 ? std::next(it) : m_mapKnown.erase(it);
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

void CX11BrowserWindowScanner::Resolve(std::uint32_t topLevel, Known& known) {
    ::Display* pDisplay = m_connection.Get();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(pDisplay, topLevel, &attributes) == 0) {
        return;
    }
    if (attributes.override_redirect || attributes.c_class == InputOnly) {
        // Menus, tooltips, covers and shields: no application window.
        known.bResolved = true;
        return;
    }
    if (attributes.map_state != IsViewable) {
        // Asked again once it shows; its client may not be inside yet.
        return;
    }
    std::uint32_t client = FindClient(topLevel, 0);
    if (client == 0) {
        // No window manager marks the clients: the top-level is the client.
        XWindowAttributes probe{};
        ::Window rootReturn = 0;
        ::Window parent = 0;
        ::Window* pChildren = nullptr;
        unsigned nChildren = 0;
        if (XQueryTree(pDisplay, topLevel, &rootReturn, &parent, &pChildren, &nChildren) == 0) {
            return;
        }
        if (pChildren != nullptr) {
            XFree(pChildren);
        }
        if (nChildren != 0 || XGetWindowAttributes(pDisplay, topLevel, &probe) == 0) {
            // A frame whose client is not marked yet: asked again next scan.
            return;
        }
        client = topLevel;
    }
    const std::uint32_t pid = ClientPid(client);
    known.bResolved = true;
    known.clientID = client;
    if (pid == 0) {
        return;
    }
    const std::string name = ProcessName(pid);
    if (!name.empty() && m_lookup) {
        known.browser = m_lookup(name);
    }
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
