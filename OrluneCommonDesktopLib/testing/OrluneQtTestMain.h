#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>

// The body of a test program's main(): the Qt application lives on the
// main thread for every test, on the offscreen platform (no display needed).
template <class Application>
int RunQtTests(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    Application app(argc, argv);
    return RUN_ALL_TESTS();
}
