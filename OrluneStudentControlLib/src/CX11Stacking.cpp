#include "CX11Stacking.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace orlune {

namespace {

struct Shield {
    std::uint32_t window = 0;
    std::uint32_t root = 0;
};

// Main thread only.
std::vector<Shield> g_shields;

xcb_connection_t* Connection() {
    auto* pApp = qGuiApp;
    if (pApp == nullptr) {
        return nullptr;
    }
    auto* pX11 = pApp->nativeInterface<QNativeInterface::QX11Application>();
    return pX11 != nullptr ? pX11->connection() : nullptr;
}

void Configure(std::uint32_t window, std::uint32_t sibling, std::uint32_t stackMode) {
    xcb_connection_t* pConnection = Connection();
    if (pConnection == nullptr || window == 0) {
        return;
    }
    if (sibling != 0) {
        const std::uint32_t values[] = {sibling, stackMode};
        xcb_configure_window(pConnection, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        const std::uint32_t values[] = {stackMode};
        xcb_configure_window(pConnection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(pConnection);
}

// The children of a window, bottom to top; its root through root.
std::vector<std::uint32_t> Tree(xcb_connection_t* pConnection, std::uint32_t window, std::uint32_t* pRoot) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> pReply(
        xcb_query_tree_reply(pConnection, xcb_query_tree(pConnection, window), nullptr), &std::free);
    if (!pReply) {
        return {};
    }
    if (pRoot != nullptr) {
        *pRoot = pReply->root;
    }
    const xcb_window_t* pChildren = xcb_query_tree_children(pReply.get());
    return std::vector<std::uint32_t>(pChildren, pChildren + xcb_query_tree_children_length(pReply.get()));
}

}  // namespace

void CX11Stacking::PlaceAbove(std::uint32_t window, std::uint32_t sibling) {
    Configure(window, sibling, XCB_STACK_MODE_ABOVE);
}

void CX11Stacking::PlaceBelow(std::uint32_t window, std::uint32_t sibling) {
    Configure(window, sibling, XCB_STACK_MODE_BELOW);
}

void CX11Stacking::Raise(std::uint32_t window) {
    Configure(window, 0, XCB_STACK_MODE_ABOVE);
}

std::uint32_t CX11Stacking::LowestShieldFor(std::uint32_t window) {
    xcb_connection_t* pConnection = Connection();
    if (pConnection == nullptr || g_shields.empty()) {
        return 0;
    }
    std::uint32_t root = 0;
    Tree(pConnection, window, &root);
    for (const Shield& shield : g_shields) {
        if (shield.root == root) {
            return shield.window;
        }
    }
    return 0;
}

void CX11Stacking::PlaceAboveAll(std::uint32_t window) {
    if (const std::uint32_t shield = LowestShieldFor(window); shield != 0) {
        PlaceBelow(window, shield);
    } else {
        Raise(window);
    }
}

bool CX11Stacking::MapIfHidden(std::uint32_t window) {
    xcb_connection_t* pConnection = Connection();
    if (pConnection == nullptr || window == 0) {
        return false;
    }
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> pReply(
        xcb_get_window_attributes_reply(pConnection, xcb_get_window_attributes(pConnection, window), nullptr),
        &std::free);
    if (!pReply || pReply->map_state == XCB_MAP_STATE_VIEWABLE) {
        return false;
    }
    xcb_map_window(pConnection, window);
    xcb_flush(pConnection);
    return true;
}

void CX11Stacking::SetShields(const std::vector<std::uint32_t>& shields) {
    g_shields.clear();
    xcb_connection_t* pConnection = Connection();
    if (pConnection == nullptr) {
        return;
    }
    for (const std::uint32_t window : shields) {
        Shield shield{window, 0};
        Tree(pConnection, window, &shield.root);
        g_shields.push_back(shield);
    }
}

bool CX11Stacking::RaiseShieldsIfCovered() {
    xcb_connection_t* pConnection = Connection();
    if (pConnection == nullptr || g_shields.empty()) {
        return false;
    }
    std::map<std::uint32_t, std::vector<std::uint32_t>> byRoot;
    for (const Shield& shield : g_shields) {
        byRoot[shield.root].push_back(shield.window);
    }
    bool bRaised = false;
    for (const auto& [root, windows] : byRoot) {
        bool bHidden = false;
        for (const std::uint32_t window : windows) {
            bHidden = MapIfHidden(window) || bHidden;
        }
        const std::vector<std::uint32_t> children = Tree(pConnection, root, nullptr);
        const auto lowest = std::find_if(children.begin(), children.end(), [&](std::uint32_t child) {
            return std::find(windows.begin(), windows.end(), child) != windows.end();
        });
        const bool bCovered = std::any_of(lowest, children.end(), [&](std::uint32_t child) {
            return std::find(windows.begin(), windows.end(), child) == windows.end();
        });
        if (lowest == children.end() || (!bCovered && !bHidden)) {
            continue;
        }
        for (const std::uint32_t window : windows) {
            Raise(window);
        }
        bRaised = true;
    }
    return bRaised;
}

bool CX11Stacking::IsAvailable() {
    return Connection() != nullptr;
}

}  // namespace orlune
