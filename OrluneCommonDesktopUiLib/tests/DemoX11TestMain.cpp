#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>

#include "DemoXSession.h"
#include "OrluneQtTestMain.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    int result = 0;
    if (!orlune::test::DemoXSession::Start()) {
        // The tests skip; Qt still needs a platform to start.
        std::fprintf(stderr, "No X server for the window tests: %s\n", orlune::test::DemoXSession::Error().c_str());
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    // The windows and the application are gone before their server.
    orlune::test::DemoXSession::Stop();
    return result;
}
