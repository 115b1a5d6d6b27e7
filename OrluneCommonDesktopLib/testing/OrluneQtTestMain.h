#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>

// Whether the program was only asked for its cases, as CTest does before
// every run: then it needs no application, no X server and no session bus,
// which would cost time and bring their threads' shutdown into a run that
// tests nothing.
inline bool OnlyListingTests() {
    return GTEST_FLAG_GET(list_tests);
}

// The body of a test program's main(): the Qt application lives on the
// main thread for every test, on the offscreen platform (no display needed).
template <class Application>
int RunQtTests(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    Application app(argc, argv);
    return RUN_ALL_TESTS();
}
