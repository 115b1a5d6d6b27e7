#pragma once

// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OrluneQtTestMain.h"
#include "TestProcess.h"
#include "XvfbQtPlatform.h"

namespace orlune::test {

// The body of a window test program's main(): the managed X session (one X
// screen per entry, openbox on it) made before the Qt application, so that
// Qt reads the platform it picks; strSkip says why the tests cannot use it.
// The window manager goes after the application; the display, a global of
// the program, only at its exit, since the windows need their server.
inline int RunManagedDisplayTests(int argc, char** argv, const std::vector<std::string>& screens,
                                  std::unique_ptr<XvfbQtPlatform>& upDisplay,
                                  std::unique_ptr<TestWindowManager>& upManager, std::string& strSkip) {
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    upDisplay = std::make_unique<XvfbQtPlatform>();
    StartManagedDisplay(*upDisplay, screens, upManager);
    strSkip = upDisplay->Why();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    upManager.reset();
    return result;
}

}  // namespace orlune::test
