#include "CX11Stacking.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace orlune {

namespace {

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

bool CX11Stacking::IsAvailable() {
    return Connection() != nullptr;
}

}  // namespace orlune
