#include "CX11Stacking.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "CX11WindowKeeper.h"
#include "QtX11Connection.h"

namespace orlune {

namespace {

// The shields while they are up, main thread only: any other window above
// one of them, the application's own too, covers it.
CX11WindowKeeper g_shields(CX11WindowKeeper::Coverers::kAnyWindow);

void Configure(std::uint32_t window, std::uint32_t sibling, std::uint32_t stackMode) {
    xcb_connection_t* pConnection = QtXcbConnection();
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
    if (QtXcbConnection() == nullptr || g_shields.Held().empty()) {
        return 0;
    }
    const std::uint32_t root = CX11WindowKeeper::RootOf(window);
    for (const CX11WindowKeeper::HeldWindow& shield : g_shields.Held()) {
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
    xcb_connection_t* pConnection = QtXcbConnection();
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
    g_shields.Hold(shields);
}

bool CX11Stacking::RaiseShieldsIfCovered() {
    return g_shields.Restore();
}

bool CX11Stacking::IsAvailable() {
    return QtXcbConnection() != nullptr;
}

}  // namespace orlune
