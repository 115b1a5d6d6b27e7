#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <memory>

#include "XvfbQtPlatform.h"
#include "OrluneQtTestMain.h"

// The window tests on a private X server (the xcb platform), so that the
// widgets paint through the same path as on a desktop. Without Xvfb they
// run on the offscreen platform.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    auto upDisplay = std::make_unique<orlune::test::XvfbQtPlatform>();
    if (!upDisplay->Start({"1600x1000x24"})) {
        std::fprintf(stderr, "No X server for the window tests: %s\n", upDisplay->Why().c_str());
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // the windows and the application are gone before their server
    upDisplay.reset();
    return result;
}
