#pragma once

namespace orlune {

// How the student application ends when its X display goes away: once, from
// the first thread that finds it gone, whether that is one of the capture
// threads' Xlib connections or the toolkit's own connection on the main
// thread, with the main queue closed first and no exit handlers run (see
// Platform::X11DisplayLoss).
//
// The toolkit finds its connection broken on the main thread, writes a
// warning and calls exit() itself; the warning is where the end is taken
// over, before that exit() can run the exit handlers under the threads that
// still capture. A message handler installed after this one must pass the
// toolkit's warnings on to it.
class CStudentDisplayLoss {
public:
    // Main thread, once the application object has its X connection.
    static void Install();
};

}  // namespace orlune
