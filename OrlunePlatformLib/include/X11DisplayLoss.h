#pragma once

#include <functional>

namespace Platform {

// What the process does when its X display goes away, for every X connection
// it holds (the toolkit's and those of its worker threads).
//
// Left alone, Xlib ends the process with exit() on whichever thread first
// finds its connection broken, and the toolkit does the same on the main
// thread: two threads in exit() at once run the exit handlers twice, and
// exit handlers that run at all tear down what the other threads still use.
// Once installed, the first thread to find the display gone (an Xlib
// connection through the handler installed here, the toolkit's through End)
// writes one ERROR line, runs onEnding, writes out the log file and ends the
// process at once with _exit (no exit handlers, no static destructors while
// other threads still run); every later thread waits there for that end.
// onEnding also runs early in an exit() the process makes for any other
// reason (before the destructors of what was made before Install), so that
// the application can stop taking work on either path; a thread that finds
// the display gone while exit() runs ends the process there and then, since
// the destructors still to come would wait on its connection. A write to the
// display's socket as the server goes fails instead of raising a deadly
// SIGPIPE (unless the process chose what SIGPIPE does itself). Install after
// the toolkit made its X connection (it installs an I/O handler of its own);
// a second Install only replaces onEnding.
class X11DisplayLoss {
public:
    static constexpr int kExitStatus = 1;

    static void Install(std::function<void()> onEnding);
    // For a connection that is not Xlib's (the toolkit's): the display is
    // gone. Never returns; may be called on any thread, before Install too.
    [[noreturn]] static void End();
    // Whether the process has begun to end (by a lost display or by exit()).
    static bool HasBegun();
};

}  // namespace Platform
