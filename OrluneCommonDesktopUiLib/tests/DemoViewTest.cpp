#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

#include "DemoUiTestSupport.h"
#include "OrluneImage.h"
#include "OrluneLogCapture.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneQtTestLoop.h"
#include "QSMDemoView.h"
#include "QSMDemoWindow.h"

using orlune::QSMDemoView;
using orlune::QSMDemoWindow;
using orlune::test::MakeSolidFrame;

namespace {

struct FitCase {
    const char* name;
    QSizeF source;
    QRectF bounds;
    QRectF expected;
};

void ExpectRectNear(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

}  // namespace

TEST(DemoViewFitTest, FitsWithTheAspectKeptAndCentres) {
    const QRectF previous(1, 2, 3, 4);
    const std::vector<FitCase> cases{
        {"wide frame in a square view", QSizeF(1920, 1080), QRectF(0, 0, 1000, 1000), QRectF(0, 218.75, 1000, 562.5)},
        {"tall frame in a square view", QSizeF(1080, 1920), QRectF(0, 0, 1000, 1000), QRectF(218.75, 0, 562.5, 1000)},
        {"one pixel fills the view", QSizeF(1, 1), QRectF(0, 0, 1000, 1000), QRectF(0, 0, 1000, 1000)},
        {"the bounds' origin is added", QSizeF(100, 100), QRectF(10, 20, 200, 100), QRectF(60, 20, 100, 100)},
        {"no source width keeps the rectangle", QSizeF(0, 1080), QRectF(0, 0, 1000, 1000), previous},
        {"no source height keeps the rectangle", QSizeF(1920, 0), QRectF(0, 0, 1000, 1000), previous},
        {"an empty view draws nothing", QSizeF(1920, 1080), QRectF(0, 0, 0, 0), QRectF(0, 0, 0, 0)},
    };
    for (const FitCase& fit : cases) {
        SCOPED_TRACE(fit.name);
        ExpectRectNear(QSMDemoView::FitImage(fit.source, fit.bounds, previous), fit.expected);
    }
}

TEST(DemoViewFitTest, TheScaleIsRoundedToSinglePrecision) {
    // 1000 / 1920 in single precision is a little below the exact value, so
    // the frame is drawn a hair narrower than the view.
    const QRectF fitted = QSMDemoView::FitImage(QSizeF(1920, 1080), QRectF(0, 0, 1000, 1000), QRectF());
    const double expectedWidth = 1920.0 * static_cast<double>(static_cast<float>(1000.0 / 1920.0));
    EXPECT_DOUBLE_EQ(fitted.width(), expectedWidth);
    EXPECT_NE(fitted.width(), 1000.0);
}

TEST(DemoViewTest, AFrameIsTakenWithoutCopyAndReleasedWhenReplaced) {
    QSMDemoView view(QRect(0, 0, 200, 100));
    auto pFirst = MakeSolidFrame(64, 32, Qt::red);
    std::weak_ptr<IOrluneImage> pWeakFirst = pFirst;
    view.updateImage(pFirst);
    pFirst.reset();
    EXPECT_FALSE(pWeakFirst.expired()) << "the view shows the frame and must keep it";
    EXPECT_EQ(view.sourceSize(), QSizeF(64, 32));

    view.updateImage(MakeSolidFrame(10, 20, Qt::blue));
    EXPECT_TRUE(pWeakFirst.expired());
    EXPECT_EQ(view.sourceSize(), QSizeF(10, 20));

    view.freeResources();
    EXPECT_FALSE(view.hasFrame());
    EXPECT_FALSE(view.hasCursorImage());
}

TEST(DemoViewTest, AnEmptyPointerChangesNothing) {
    QSMDemoView view(QRect(0, 0, 200, 100));
    view.updateImage(MakeSolidFrame(8, 8, Qt::red));
    view.updateImage(nullptr);
    EXPECT_TRUE(view.hasFrame());
    EXPECT_EQ(view.sourceSize(), QSizeF(8, 8));
}

TEST(DemoViewTest, TheCursorPictureComesWithTheFirstFrameWhenShown) {
    QSMDemoView shown(QRect(0, 0, 100, 100));
    EXPECT_FALSE(shown.hasCursorImage());
    shown.updateImage(MakeSolidFrame(8, 8, Qt::red));
    EXPECT_TRUE(shown.hasCursorImage());

    QSMDemoView cover(QRect(0, 0, 100, 100));
    cover.setShowMouseCursor(false);
    cover.updateImage(MakeSolidFrame(8, 8, Qt::red));
    EXPECT_FALSE(cover.hasCursorImage());
}

namespace {

struct HostileFrame {
    const char* name;
    std::shared_ptr<IOrluneImage> (*make)();
};

std::shared_ptr<IOrluneImage> GoodFrameChanged(void (*change)(OrluneImage&)) {
    auto pImage = std::make_shared<OrluneImage>(OrluneImage::CreateRawImage(16, 16, 32, true));
    change(*pImage);
    return pImage;
}

}  // namespace

TEST(DemoViewTest, HostileFramesAreDroppedWithOneWarningEach) {
    const std::vector<HostileFrame> frames{
        {"depth 24", [] { return GoodFrameChanged([](OrluneImage& image) { image.SetPixelDepth(24); }); }},
        {"depth 8", [] { return GoodFrameChanged([](OrluneImage& image) { image.SetPixelDepth(8); }); }},
        {"width 0", [] { return GoodFrameChanged([](OrluneImage& image) { image.SetWidth(0); }); }},
        {"height 0", [] { return GoodFrameChanged([](OrluneImage& image) { image.SetHeight(0); }); }},
        {"buffer shorter than the pixels",
         [] { return GoodFrameChanged([](OrluneImage& image) { image.SetWidth(17); }); }},
        {"far too large a size", [] { return GoodFrameChanged([](OrluneImage& image) { image.SetHeight(65535); }); }},
        {"JPEG bytes", [] { return GoodFrameChanged([](OrluneImage& image) { image.SetType(orlune::eImageJpeg); }); }},
        {"no pixels at all",
         []() -> std::shared_ptr<IOrluneImage> { return std::make_shared<OrluneImage>(orlune::eImageRaw); }},
    };
    for (const HostileFrame& frame : frames) {
        SCOPED_TRACE(frame.name);
        QSMDemoView view(QRect(0, 0, 100, 100));
        view.resize(100, 100);
        view.updateImage(MakeSolidFrame(4, 4, Qt::red));
        COrluneLogCapture capture;
        ASSERT_TRUE(capture.IsCapturing());
        view.updateImage(frame.make());
        // Drawing after the refusal shows the old frame.
        const QImage drawn = view.grab().toImage();
        EXPECT_EQ(view.sourceSize(), QSizeF(4, 4));
        EXPECT_TRUE(orlune::test::SameColour(drawn.pixel(50, 50), Qt::red));
        EXPECT_EQ(capture.CountContaining("WARNING", "QSMDemoView::updateImage - frame dropped"), 1u);
    }
}

namespace {

struct EscapeCase {
    std::int64_t mode;
    bool stillFullScreen;
};

}  // namespace

TEST(DemoViewTest, EscapeLeavesFullScreenExceptInModeZero) {
    const std::vector<EscapeCase> cases{{0, true}, {1, false}, {2, false}, {4, false}, {7, false}};
    for (const EscapeCase& escape : cases) {
        SCOPED_TRACE("mode " + std::to_string(escape.mode));
        QSMDemoWindow window(QRect(0, 0, 320, 240), false);
        window.setDemoView(std::make_unique<QSMDemoView>(QRect(0, 0, 320, 240)));
        QSMDemoView* pView = window.demoView();
        pView->setDemoMode(escape.mode);
        ASSERT_TRUE(pView->enterFullScreenMode(QRect(0, 0, 640, 480)));
        EXPECT_EQ(window.frame(), QRect(0, 0, 640, 480));
        QTest::keyClick(pView, Qt::Key_Escape);
        EXPECT_EQ(pView->windowInFullScreen(), escape.stillFullScreen);
        // Leaving does nothing to the window itself.
        EXPECT_EQ(window.frame(), QRect(0, 0, 640, 480));
    }
}

namespace {

struct HintCase {
    QRect screen;
    QRect expected;
};

}  // namespace

TEST(DemoViewTest, TheHintShowsInModeFourCentredAndGoesAfterTwoSeconds) {
    const std::vector<HintCase> cases{
        {QRect(0, 0, 1280, 720), QRect(290, 325, 700, 70)},
        {QRect(0, 0, 800, 600), QRect(100, 265, 600, 70)},
    };
    for (const HintCase& hint : cases) {
        QSMDemoWindow window(QRect(0, 0, 320, 240), false);
        window.setDemoView(std::make_unique<QSMDemoView>(QRect(0, 0, 320, 240)));
        QSMDemoView* pView = window.demoView();
        pView->setDemoMode(4);
        pView->setMessageForegroundColor(QColor(10, 20, 30));
        pView->setMessageFullScreenMode(QStringLiteral("Press ESCAPE to exit full screen mode"));
        pView->enterFullScreenMode(hint.screen);
        const QLabel* pHint = pView->hintLabel();
        ASSERT_NE(pHint, nullptr);
        EXPECT_EQ(pHint->text(), QStringLiteral("Press ESCAPE to exit full screen mode"));
        EXPECT_EQ(pHint->geometry(), hint.expected);
        EXPECT_EQ(pHint->palette().color(QPalette::WindowText), QColor(10, 20, 30));
        EXPECT_EQ(pHint->font().pointSize(), 40);
        EXPECT_TRUE(RunMainLoopUntil([&] { return pView->hintLabel() == nullptr; }));
    }
}

TEST(DemoViewTest, NoHintOutsideModeFourAndLeavingHidesIt) {
    QSMDemoWindow window(QRect(0, 0, 320, 240), false);
    window.setDemoView(std::make_unique<QSMDemoView>(QRect(0, 0, 320, 240)));
    QSMDemoView* pView = window.demoView();
    pView->setDemoMode(0);
    pView->enterFullScreenMode(QRect(0, 0, 640, 480));
    EXPECT_EQ(pView->hintLabel(), nullptr);

    pView->setDemoMode(4);
    pView->exitFullScreenMode();
    pView->enterFullScreenMode(QRect(0, 0, 640, 480));
    ASSERT_NE(pView->hintLabel(), nullptr);
    pView->exitFullScreenMode();
    EXPECT_EQ(pView->hintLabel(), nullptr);
}

TEST(DemoViewTest, KeysAreSwallowed) {
    QSMDemoView view(QRect(0, 0, 100, 100));
    for (int key : {Qt::Key_A, Qt::Key_Tab, Qt::Key_F4, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier);
        press.ignore();
        QApplication::sendEvent(&view, &press);
        EXPECT_TRUE(press.isAccepted()) << key;
    }
}

namespace {

// Records the region of every paint.
class CPaintRecordingView : public QSMDemoView {
public:
    using QSMDemoView::QSMDemoView;
    std::vector<QRegion> regions;

protected:
    void paintEvent(QPaintEvent* pEvent) override {
        regions.push_back(pEvent->region());
        QSMDemoView::paintEvent(pEvent);
    }
};

}  // namespace

TEST(DemoViewTest, ACursorMoveRepaintsOnlyWhereTheCursorWasAndIs) {
    QSMDemoWindow window(QRect(0, 0, 400, 400), false);
    auto pOwned = std::make_unique<CPaintRecordingView>(QRect(0, 0, 400, 400));
    CPaintRecordingView* pView = pOwned.get();
    window.setDemoView(std::move(pOwned));
    pView->updateImage(MakeSolidFrame(400, 200, Qt::red));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !pView->regions.empty(); }));
    pView->regions.clear();

    // The frame is drawn at (0, 100); the arrow is 12 x 19.
    pView->setMouseCursorPosition(10, 10);
    ASSERT_TRUE(RunMainLoopUntil([&] { return !pView->regions.empty(); }));
    const QRegion painted = pView->regions.front();
    const QRegion allowed = QRegion(QRect(-1, 99, 14, 21)) + QRegion(QRect(9, 109, 14, 21));
    EXPECT_TRUE((painted - allowed).isEmpty())
        << "painted " << painted.boundingRect().width() << " x " << painted.boundingRect().height();
    EXPECT_TRUE(painted.contains(QRect(10, 110, 12, 19)));
}

TEST(DemoViewTest, AScaledFrameIsSmoothBetweenBlackBarsAndEachNewFrameIsScaledAgain) {
    // Columns alternately black and white, halved into a 100 x 50 band
    // between bars of 25 rows: interpolated, every pixel is mid grey (but
    // where the cursor is, at the top left).
    auto pStripes = std::make_shared<OrluneImage>(OrluneImage::CreateRawImage(200, 100, 32, true));
    std::uint8_t* pData = pStripes->GetPixelData()->GetData();
    for (std::size_t i = 0; i < std::size_t{200} * 100; ++i) {
        const std::uint8_t level = (i % 2 == 0) ? 0x00 : 0xFF;
        pData[i * 4] = pData[i * 4 + 1] = pData[i * 4 + 2] = level;
        pData[i * 4 + 3] = 0xFF;
    }
    QSMDemoView view(QRect(0, 0, 100, 100));
    view.resize(100, 100);
    view.updateImage(pStripes);
    QImage drawn = view.grab().toImage();
    for (const QPoint& point : {QPoint(60, 25), QPoint(0, 60), QPoint(99, 74)}) {
        EXPECT_TRUE(orlune::test::SameColour(drawn.pixel(point), QColor(128, 128, 128), 3))
            << point.x() << ", " << point.y() << ": " << std::hex << drawn.pixel(point);
    }
    for (const QPoint& point : {QPoint(0, 0), QPoint(50, 24), QPoint(50, 75), QPoint(99, 99)}) {
        EXPECT_TRUE(orlune::test::SameColour(drawn.pixel(point), Qt::black, 0)) << point.x() << ", " << point.y();
    }
    // A frame of the same size replaces the scaled picture, not only the first one.
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        view.updateImage(MakeSolidFrame(200, 100, colour));
        drawn = view.grab().toImage();
        EXPECT_TRUE(orlune::test::SameColour(drawn.pixel(50, 50), colour)) << colour.name().toStdString();
    }
}
