#include "CX11WindowKeeper.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "QtX11Connection.h"

namespace orlune {

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The children of the root, bottom to top.
std::vector<std::uint32_t> Children(xcb_connection_t* pConnection, std::uint32_t root) {
    Reply<xcb_query_tree_reply_t> pReply(xcb_query_tree_reply(pConnection, xcb_query_tree(pConnection, root), nullptr),
                                         &std::free);
    if (!pReply) {
        return {};
    }
    const xcb_window_t* pChildren = xcb_query_tree_children(pReply.get());
    return std::vector<std::uint32_t>(pChildren, pChildren + xcb_query_tree_children_length(pReply.get()));
}

bool IsHeld(const std::vector<std::uint32_t>& held, std::uint32_t window) {
    return std::find(held.begin(), held.end(), window) != held.end();
}

}  // namespace

bool CX11WindowKeeper::IsAvailable() {
    return QtXcbConnection() != nullptr;
}

std::uint32_t CX11WindowKeeper::RootOf(std::uint32_t window) {
    xcb_connection_t* pConnection = QtXcbConnection();
    if (pConnection == nullptr || window == 0) {
        return 0;
    }
    Reply<xcb_get_geometry_reply_t> pReply(
        xcb_get_geometry_reply(pConnection, xcb_get_geometry(pConnection, window), nullptr), &std::free);
    return pReply ? pReply->root : 0;
}

void CX11WindowKeeper::Hold(const std::vector<std::uint32_t>& windows) {
    m_vecHeld.clear();
    xcb_connection_t* pConnection = QtXcbConnection();
    if (pConnection == nullptr) {
        return;
    }
    for (const std::uint32_t window : windows) {
        if (window == 0) {
            continue;
        }
        Reply<xcb_get_geometry_reply_t> pReply(
            xcb_get_geometry_reply(pConnection, xcb_get_geometry(pConnection, window), nullptr), &std::free);
        if (!pReply) {
            continue;
        }
        m_vecHeld.push_back(HeldWindow{window, pReply->root, pReply->x, pReply->y, pReply->width, pReply->height,
                                       pReply->border_width});
    }
}

bool CX11WindowKeeper::Restore() {
    xcb_connection_t* pConnection = QtXcbConnection();
    if (pConnection == nullptr || m_vecHeld.empty()) {
        return false;
    }
    // The ids of the windows this connection made share its resource base.
    const xcb_setup_t* pSetup = xcb_get_setup(pConnection);
    const std::uint32_t ownBase = pSetup->resource_id_base;
    const std::uint32_t ownMask = pSetup->resource_id_mask;
    std::map<std::uint32_t, std::vector<const HeldWindow*>> byRoot;
    for (const HeldWindow& held : m_vecHeld) {
        byRoot[held.root].push_back(&held);
    }
    bool bActed = false;
    for (const auto& [root, windows] : byRoot) {
        std::vector<std::uint32_t> ids;
        bool bDisplaced = false;
        for (const HeldWindow* pHeld : windows) {
            ids.push_back(pHeld->window);
            Reply<xcb_get_window_attributes_reply_t> pAttributes(
                xcb_get_window_attributes_reply(pConnection, xcb_get_window_attributes(pConnection, pHeld->window),
                                                nullptr),
                &std::free);
            Reply<xcb_get_geometry_reply_t> pGeometry(
                xcb_get_geometry_reply(pConnection, xcb_get_geometry(pConnection, pHeld->window), nullptr), &std::free);
            if (!pAttributes || !pGeometry) {
                // Gone: the owner made a new window and holds that one next.
                continue;
            }
            if (pGeometry->x != pHeld->x || pGeometry->y != pHeld->y || pGeometry->width != pHeld->width ||
                pGeometry->height != pHeld->height || pGeometry->border_width != pHeld->border) {
                const std::uint32_t values[] = {static_cast<std::uint32_t>(pHeld->x),
                                                static_cast<std::uint32_t>(pHeld->y), pHeld->width, pHeld->height,
                                                pHeld->border};
                xcb_configure_window(pConnection, pHeld->window,
                                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                         XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_BORDER_WIDTH,
                                     values);
                bDisplaced = true;
            }
            if (pAttributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                // The application keeps these mapped while it holds them.
                xcb_map_window(pConnection, pHeld->window);
                bDisplaced = true;
            }
        }
        const std::vector<std::uint32_t> children = Children(pConnection, root);
        const auto lowest =
            std::find_if(children.begin(), children.end(), [&](std::uint32_t child) { return IsHeld(ids, child); });
        const bool bCovered = std::any_of(lowest, children.end(), [&](std::uint32_t child) {
            if (IsHeld(ids, child)) {
                return false;
            }
            return m_coverers == Coverers::kAnyWindow || (child & ~ownMask) != ownBase;
        });
        if (lowest == children.end() || (!bCovered && !bDisplaced)) {
            if (bDisplaced) {
                xcb_flush(pConnection);
                bActed = true;
            }
            continue;
        }
        for (const std::uint32_t window : ids) {
            const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
            xcb_configure_window(pConnection, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
        xcb_flush(pConnection);
        bActed = true;
    }
    return bActed;
}

}  // namespace orlune
