#include <gtest/gtest.h>

#include <memory>

#include "DemoManager.h"
#include "QSMDemo.h"
#include "QSMLiveView.h"
#include "hub/StudentFeatureControls.h"

using namespace orlune;

namespace {

// The production set reaches the process's own feature objects.
TEST(StudentFeatureControls, DriveTheProcessFeatures) {
    CStudentFeatureControls controls;
    controls.startLiveView();
    EXPECT_EQ(QSMLiveView::sharedInstance()->getState(), 2);
    controls.stopLiveView();
    EXPECT_EQ(QSMLiveView::sharedInstance()->getState(), 0);

    // Nothing runs: stops are ignored and a frame is not taken.
    controls.stopAttention();
    controls.stopBlockBrowser();
    controls.stopDemo();
    EXPECT_FALSE(controls.updateDemoFrame(nullptr));
}

// A windowed demo's title says what it shows, not the program's name.
TEST(StudentFeatureControls, TheDemoWindowSaysWhoseScreenItShows) {
    CStudentFeatureControls controls;
    EXPECT_EQ(QSMDemo::sharedInstance()->wndTitle(), QStringLiteral("Screen shown by your teacher"));
}

}  // namespace
