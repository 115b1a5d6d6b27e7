#include <QApplication>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "OrluneQtTestLoop.h"
#include "OrluneQtTestMain.h"
#include "QSMBlockBrowser.h"
#include "QSMBlockBrowserSettings.h"
#include "QSMBrowserDefinition.h"
#include "QSMBrowserWindowProp.h"
#include "QSMCheckBrowserWindows.h"
#include "QSMLiveView.h"

namespace orlune {

namespace {

TEST(BrowserTableTest, NamesMatchExactly) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"firefox", true},   {"firefox-esr", true},     {"chrome", true},   {"opera", true},
        {"chromium", true},  {"chromium-browse", true}, {"Firefox", false}, {"firefox-bin", false},
        {"Chromium", false}, {"chrome ", false},        {"", false},        {"Safari", false},
        {"operA", false},
    };
    for (const auto& [name, bCovered] : cases) {
        EXPECT_EQ(QSMCheckBrowserWindows::findBrowser(name).has_value(), bCovered) << name;
    }
}

TEST(BrowserTableTest, DefinitionsAreEqualByNameAlone) {
    EXPECT_EQ(QSMBrowserDefinition("chrome", 0), QSMBrowserDefinition("chrome", 1));
    EXPECT_EQ(QSMBrowserDefinition("chrome", 0).hash(), QSMBrowserDefinition("chrome", 1).hash());
    EXPECT_FALSE(QSMBrowserDefinition("chrome", 0) == QSMBrowserDefinition("Chrome", 0));
    EXPECT_EQ(QSMBrowserDefinition(), QSMBrowserDefinition());
}

TEST(BrowserWindowPropTest, CompareTellsSameOtherBoundsAndOtherWindow) {
    const QSMBrowserWindowProp base(7, 10, 20, 300, 200);
    EXPECT_EQ(base.compare(QSMBrowserWindowProp(7, 10, 20, 300, 200)), 0);
    EXPECT_EQ(base.compare(QSMBrowserWindowProp(7, 11, 20, 300, 200)), 1);
    EXPECT_EQ(base.compare(QSMBrowserWindowProp(7, 10, 20, 300, 201)), 1);
    EXPECT_EQ(base.compare(QSMBrowserWindowProp(8, 10, 20, 300, 200)), -1);
}

TEST(CoverBoundsTest, Table) {
    const ScreenRect screen{0, 0, 1920, 1080};
    const std::vector<std::tuple<ScreenRect, int, ScreenRect>> cases = {
        {{100, 50, 800, 600}, 22, {100, 72, 800, 578}},
        {{0, 0, 1920, 1080}, 22, {0, 0, 1920, 1080}},          // the main display's size: whole
        {{-50, -40, 1920, 1080}, 22, {-50, -40, 1920, 1080}},  // size alone counts
        {{0, 0, 1920, 1079}, 22, {0, 22, 1920, 1057}},
        {{10, 10, 300, 22}, 22, {10, 32, 300, 0}},  // no taller than the title bar
        {{10, 10, 300, 200}, 0, {10, 10, 300, 200}},
        {{10, 10, 300, 200}, -5, {10, 10, 300, 200}},
        {{10, 10, 300, 600}, 5000, {10, 138, 300, 472}},  // a made-up title bar is capped
    };
    for (const auto& [window, title, cover] : cases) {
        EXPECT_EQ(QSMCheckBrowserWindows::computeCoverWindowBounds(window, title, screen), cover)
            << window.x << "," << window.y << " " << window.width << "x" << window.height;
    }
}

TEST(BlockBrowserSettingsTest, CopiesAndDefaults) {
    const QSMBlockBrowserSettings source("text", QColor(1, 2, 3, 4), QColor(5, 6, 7));
    const QSMBlockBrowserSettings copy = QSMBlockBrowserSettings::copyOf(&source);
    EXPECT_EQ(copy.getTextMessage(), "text");
    EXPECT_EQ(copy.getBackgroundColor(), QColor(1, 2, 3, 4));
    EXPECT_EQ(copy.getTextColor(), QColor(5, 6, 7));
    const QSMBlockBrowserSettings none = QSMBlockBrowserSettings::copyOf(nullptr);
    EXPECT_EQ(none.getTextMessage(), "");
    EXPECT_EQ(none.getBackgroundColor(), QColor(0, 0, 0));
    EXPECT_EQ(none.getTextColor(), QColor(255, 255, 255));
}

TEST(BlockBrowserTest, DefaultsAreThePartsOnes) {
    const auto pFeature = QSMBlockBrowser::sharedInstance();
    EXPECT_EQ(pFeature->getDisplayText(), "Web browsing is not allowed");
    EXPECT_EQ(pFeature->getBackgroundColor(), QColor::fromRgbF(0.4F, 0.6F, 0.8F, 1.0F));
    EXPECT_EQ(pFeature->getTextColor(), QColor(255, 255, 255));
}

TEST(LiveViewTest, StartRunsAndStopStops) {
    const auto pLiveView = QSMLiveView::sharedInstance();
    pLiveView->start();
    EXPECT_EQ(pLiveView->getState(), 2);
    pLiveView->stop();
    EXPECT_EQ(pLiveView->getState(), 0);
}

}  // namespace

}  // namespace orlune

int main(int argc, char** argv) {
    return RunQtTests<QApplication>(argc, argv);
}
