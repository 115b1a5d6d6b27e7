#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "XvfbServer.h"

// The window tests on a private X server (the xcb platform), so that the
// widgets paint through the same path as on a desktop. Without Xvfb they
// run on the offscreen platform.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    auto upServer = std::make_unique<orlune::test::XvfbServer>();
    if (upServer->Start("1600x1000x24", 30000)) {
        setenv("DISPLAY", upServer->Name().c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        std::fprintf(stderr, "No X server for the window tests: %s\n", upServer->Error().c_str());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // the windows and the application are gone before their server
    upServer.reset();
    return result;
}
