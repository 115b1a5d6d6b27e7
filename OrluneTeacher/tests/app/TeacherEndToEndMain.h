#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <string>

#include "OrluneQtTestMain.h"
#include "PrivateX11SocketFolder.h"
#include "XvfbQtPlatform.h"

namespace orlune::test {

// The body of an end-to-end program's main(). First, while this is the only
// thread, the X session of the teacher: its socket file goes into this
// process's own folder, then startSession starts the session on the server
// and says why it could not (empty: it could); without startSession it is a
// plain server of one 1600x1000 screen. strSetUpError gets why the session
// is missing, for the tests to skip or fail on. Then the Qt application,
// which stays when its last window closes, runs the tests.
// The X server lasts as long as the process: the teacher's start-up keeps X
// connections for the life of the process and closes them at exit, which a
// server already gone turns into Xlib's fatal I/O error and an exit status
// of 1. As a desktop session does, it outlives the program.
inline int RunTeacherEndToEndTests(int argc, char** argv, std::string& strSetUpError,
                                   const std::function<std::string(XvfbQtPlatform&)>& startSession = {}) {
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    strSetUpError = MakePrivateX11SocketFolder();
    static auto upDisplay = std::make_unique<XvfbQtPlatform>();
    if (strSetUpError.empty()) {
        if (startSession) {
            strSetUpError = startSession(*upDisplay);
        } else if (!upDisplay->Start({"1600x1000x24"})) {
            strSetUpError = "no X server: " + upDisplay->Why();
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        result = RUN_ALL_TESTS();
    }
    return result;
}

}  // namespace orlune::test
