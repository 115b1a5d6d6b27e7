// A stand-in for a web browser in the tests: a process of the name given
// as its first argument that makes, moves and closes X windows as told on
// its standard input, one command a line, and answers each with "ok" (plus
// the window made) once the server has handled it.
#include <poll.h>
#include <sys/prctl.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int IgnoreErrors(Display* /*display*/, XErrorEvent* /*event*/) {
    return 0;
}

// Waits until the window is mapped (a window manager maps it after
// reparenting it into its frame), for at most ten seconds.
void WaitMapped(Display* pDisplay, Window window) {
    for (int i = 0; i < 1000; ++i) {
        XEvent event;
        while (XCheckTypedWindowEvent(pDisplay, window, MapNotify, &event)) {
            return;
        }
        pollfd wait{ConnectionNumber(pDisplay), POLLIN, 0};
        poll(&wait, 1, 10);
        XSync(pDisplay, False);
    }
}

Window Make(Display* pDisplay, int x, int y, unsigned width, unsigned height, bool bMaximised) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x00202020;
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(pDisplay, DefaultRootWindow(pDisplay), x, y, width, height, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(pDisplay, window, "stub");
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = static_cast<int>(width);
    hints.height = static_cast<int>(height);
    XSetWMNormalHints(pDisplay, window, &hints);
    if (bMaximised) {
        const Atom state = XInternAtom(pDisplay, "_NET_WM_STATE", False);
        const Atom values[2] = {XInternAtom(pDisplay, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                                XInternAtom(pDisplay, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
        XChangeProperty(pDisplay, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values), 2);
    }
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        prctl(PR_SET_NAME, argv[1], 0, 0, 0);
    }
    XSetErrorHandler(&IgnoreErrors);
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr) {
        std::cout << "no display" << std::endl;
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string reply = "ok";
        if (command == "new" || command == "newmax") {
            int x = 0;
            int y = 0;
            unsigned width = 0;
            unsigned height = 0;
            in >> x >> y >> width >> height;
            const Window window = Make(pDisplay, x, y, width, height, command == "newmax");
            XMapWindow(pDisplay, window);
            WaitMapped(pDisplay, window);
            reply += ' ';
            reply += std::to_string(window);
        } else if (command == "move" || command == "resize") {
            unsigned long window = 0;
            int a = 0;
            int b = 0;
            in >> window >> a >> b;
            if (command == "move") {
                XMoveWindow(pDisplay, window, a, b);
            } else {
                XResizeWindow(pDisplay, window, static_cast<unsigned>(a), static_cast<unsigned>(b));
            }
        } else if (command == "unmap") {
            unsigned long window = 0;
            in >> window;
            XWithdrawWindow(pDisplay, window, DefaultScreen(pDisplay));
        } else if (command == "iconify") {
            unsigned long window = 0;
            in >> window;
            XIconifyWindow(pDisplay, window, DefaultScreen(pDisplay));
        } else if (command == "map") {
            unsigned long window = 0;
            in >> window;
            XMapWindow(pDisplay, window);
            WaitMapped(pDisplay, window);
        } else if (command == "destroy") {
            unsigned long window = 0;
            while (in >> window) {
                XDestroyWindow(pDisplay, window);
            }
        } else if (command == "churn") {
            int count = 0;
            in >> count;
            for (int i = 0; i < count; ++i) {
                const Window window = Make(pDisplay, 10 + i % 300, 10 + i % 200, 200, 150, false);
                XMapWindow(pDisplay, window);
                if (i % 3 == 0) {
                    XSync(pDisplay, False);
                }
                if (i % 2 == 0) {
                    XUnmapWindow(pDisplay, window);
                }
                XDestroyWindow(pDisplay, window);
            }
        } else if (command == "quit") {
            break;
        } else {
            reply = "unknown";
        }
        XSync(pDisplay, False);
        std::cout << reply << std::endl;
    }
    XCloseDisplay(pDisplay);
    return 0;
}
