#include "AllWorkspacesHint.h"

#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "QtX11Connection.h"

namespace orlune {

namespace {

constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;

// The _NET_WM_STATE atoms already on the window (Qt writes its own there too).
std::vector<Atom> CurrentStates(::Display* pDisplay, ::Window window, Atom state) {
    std::vector<Atom> atoms;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(pDisplay, window, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &after, &pData) ==
            Success &&
        pData != nullptr) {
        if (type == XA_ATOM && format == 32) {
            const auto* pAtoms = reinterpret_cast<const Atom*>(pData);
            atoms.assign(pAtoms, pAtoms + count);
        }
        XFree(pData);
    }
    return atoms;
}

}  // namespace

void ShowOnAllWorkspaces(QWidget& window) {
    ::Display* pDisplay = QtXDisplay();
    if (pDisplay == nullptr) {
        return;
    }
    const auto nativeWindow = static_cast<::Window>(window.winId());
    const Atom desktop = XInternAtom(pDisplay, "_NET_WM_DESKTOP", False);
    const Atom state = XInternAtom(pDisplay, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(pDisplay, "_NET_WM_STATE_STICKY", False);

    const unsigned long allDesktops = kAllDesktops;
    XChangeProperty(pDisplay, nativeWindow, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&allDesktops), 1);
    std::vector<Atom> states = CurrentStates(pDisplay, nativeWindow, state);
    if (std::ranges::find(states, sticky) == states.end()) {
        states.push_back(sticky);
        XChangeProperty(pDisplay, nativeWindow, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
    XFlush(pDisplay);
}

}  // namespace orlune
