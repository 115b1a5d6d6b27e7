#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <vector>

#include "DisplayX11.h"
#include "OrluneQtTestLoop.h"
#include "PlatformBackends.h"
#include "displays/TeacherSelectDisplayController.h"

using namespace orlune;

namespace {

// The chooser over the real display layer: the private Xvfb's one screen,
// captured through X11.
TEST(DisplayChooserX11Test, OneScreenAnswersAtOnceAndItsPictureShowsTheScreen) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "no X server";
    // Its own connections, closed when the test ends, before the server goes.
    auto spX11 = std::make_shared<Platform::DisplayX11>();
    Platform::InstallBackends(spX11, nullptr);
    struct CUninstall {
        ~CUninstall() { Platform::InstallBackends(nullptr, nullptr); }
    } uninstall;
    QWidget cover;
    cover.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover.setStyleSheet(QStringLiteral("background: rgb(200, 30, 40)"));
    cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
    cover.show();

    TeacherSelectDisplayController chooser;
    EXPECT_EQ(chooser.numberOfDisplays(), 1);
    TeacherSelectDisplayDelegate pictures;
    // The cover is on the screen once its colour is captured.
    QImage picture;
    ASSERT_TRUE(RunMainLoopUntil([&] {
        const QList<QVariantMap> taken = pictures.getScreenshotImages();
        if (taken.size() != 1)
            return false;
        picture = taken[0].value("image").value<QImage>();
        return !picture.isNull() && qRed(picture.pixel(80, 50)) > 180 && qGreen(picture.pixel(80, 50)) < 60;
    }));
    EXPECT_EQ(picture.size(), QSize(160, 100));

    std::vector<int> answers;
    chooser.selectDisplayForCapture([&](int n) { answers.push_back(n); });
    EXPECT_EQ(answers, (std::vector<int>{0}));
    EXPECT_FALSE(chooser.collectionDelegate());
}

}  // namespace
