#include <gtest/gtest.h>

#include <memory>

#include "DemoManager.h"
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

}  // namespace
