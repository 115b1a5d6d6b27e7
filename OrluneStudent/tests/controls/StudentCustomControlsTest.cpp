#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

#include "controls/ButtonCell.h"
#include "controls/ButtonWithHoverState.h"
#include "controls/ColoredView.h"
#include "controls/StretchableImageView.h"
#include "controls/StudentCustomColors.h"
#include "controls/TwoColorsButton.h"

namespace orlune {
namespace {

QPixmap Solid(const QColor& color, int width = 4, int height = 4) {
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    return pixmap;
}

void SendEnter(QWidget& widget) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(&widget, &event);
}

void SendLeave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

QFont BoldHelvetica(int pixelSize) {
    QFont font(QStringLiteral("Helvetica"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

int TextWidth(const QString& text, int pixelSize) {
    return QFontMetrics(BoldHelvetica(pixelSize)).horizontalAdvance(text);
}

class HoverButtonTest : public ::testing::TestWithParam<bool> {};

TEST_P(HoverButtonTest, PointerInAndOutSwapsPictureAndColourOnlyWhenEnabled) {
    const bool enabled = GetParam();
    CButtonWithHoverState button;
    button.resize(120, 30);
    const QPixmap normal = Solid(Qt::red);
    const QPixmap hover = Solid(Qt::green);
    button.setImage(normal, Solid(Qt::blue), hover);
    button.setTitle(QStringLiteral("Join"), Qt::black, Qt::white);
    button.setEnabled(enabled);

    SendEnter(button);
    EXPECT_EQ(button.isHoverStyle(), enabled);
    EXPECT_EQ(button.displayedImage().cacheKey(), (enabled ? hover : normal).cacheKey());
    EXPECT_EQ(button.displayedTitleColor(), enabled ? QColor(Qt::white) : QColor(Qt::black));

    SendLeave(button);
    EXPECT_FALSE(button.isHoverStyle());
    EXPECT_EQ(button.displayedImage().cacheKey(), normal.cacheKey());
    EXPECT_EQ(button.displayedTitleColor(), QColor(Qt::black));
}

INSTANTIATE_TEST_SUITE_P(EnabledAndDisabled, HoverButtonTest, ::testing::Bool());

TEST(HoverButtonLookTest, DisabledButtonIsFadedAndLeavesItsHoverStyle) {
    CButtonWithHoverState button;
    button.resize(40, 20);
    button.setImage(Solid(Qt::red), Solid(Qt::blue), Solid(Qt::green));
    const auto corner = [&] {
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image.pixelColor(1, 1);
    };
    EXPECT_EQ(corner().alpha(), 255);
    SendEnter(button);
    ASSERT_TRUE(button.isHoverStyle());
    button.setEnabled(false);
    EXPECT_FALSE(button.isHoverStyle());
    const QColor faded = corner();
    EXPECT_NEAR(faded.alpha(), 255 * CButtonWithHoverState::kDisabledOpacity, 2);
    EXPECT_GT(faded.red(), faded.green());
}

TEST(HoverButtonTitleTest, NewPicturesShowTheNormalOne) {
    CButtonWithHoverState button;
    button.resize(120, 30);
    button.setImage(Solid(Qt::red), Solid(Qt::blue), Solid(Qt::green));
    SendEnter(button);
    ASSERT_TRUE(button.isHoverStyle());
    const QPixmap second = Solid(Qt::yellow);
    button.setImage(second, Solid(Qt::blue), Solid(Qt::cyan));
    EXPECT_FALSE(button.isHoverStyle());
    EXPECT_EQ(button.displayedImage().cacheKey(), second.cacheKey());
}

TEST(HoverButtonTitleTest, FittingTitleKeepsTwelve) {
    CButtonWithHoverState button;
    const QString title = QStringLiteral("Join");
    button.resize(TextWidth(title, 12) + 4, 30);
    button.setTitle(title, Qt::black, Qt::white);
    EXPECT_EQ(button.titleFont().pixelSize(), 12);
    EXPECT_TRUE(button.titleFont().bold());
    EXPECT_EQ(button.displayedTitle(), title);
}

TEST(HoverButtonTitleTest, TooWideTitleShrinksToTheLargestSizeThatFits) {
    const QString title = QStringLiteral("Leave the classroom");
    // Room for four fifths of the text at 12: a size between the start and
    // the floor fits. Twice too wide: even 8 (two thirds of 12) does not.
    for (const double share : {0.8, 0.5}) {
        CButtonWithHoverState button;
        const int limit = static_cast<int>(TextWidth(title, 12) * share);
        button.resize(limit + 4, 30);
        button.setTitle(title, Qt::black, Qt::white);
        const int size = button.titleFont().pixelSize();
        EXPECT_LT(size, 12) << share;
        if (TextWidth(title, CButtonWithHoverState::kMinFontSize) <= limit) {
            EXPECT_LE(TextWidth(title, size), limit) << share;
            EXPECT_GT(TextWidth(title, size + 1), limit) << share;
            EXPECT_EQ(button.displayedTitle(), title) << share;
        } else {
            EXPECT_EQ(share, 0.5);
            EXPECT_EQ(size, CButtonWithHoverState::kMinFontSize);
            EXPECT_NE(button.displayedTitle(), title);
        }
    }
}

TEST(HoverButtonTitleTest, TitleThatNeverFitsStopsAtEightAndIsElided) {
    CButtonWithHoverState button;
    const QString title = QStringLiteral("A very long teacher name that cannot fit");
    button.resize(30, 30);
    button.setTitle(title, Qt::black, Qt::white);
    EXPECT_EQ(button.titleFont().pixelSize(), CButtonWithHoverState::kMinFontSize);
    EXPECT_NE(button.displayedTitle(), title);
    EXPECT_TRUE(button.displayedTitle().endsWith(QChar(0x2026)) || button.displayedTitle().isEmpty());
    EXPECT_LE(QFontMetrics(button.titleFont()).horizontalAdvance(button.displayedTitle()), 26);
}

TEST(HoverButtonTitleTest, ZeroWidthButtonNeverGoesBelowTheFloor) {
    CButtonWithHoverState button;
    button.resize(0, 0);
    EXPECT_EQ(button.maxSizeForFont(QStringLiteral("Helvetica"), QStringLiteral("x")),
              CButtonWithHoverState::kMinFontSize);
}

TEST(CustomColorsTest, DesignValuesMapToQuarterStepsAboveThem) {
    const QColor clear = CStudentCustomColors::clearRGBColor();
    EXPECT_FLOAT_EQ(clear.alphaF(), 0.0f);
    EXPECT_FLOAT_EQ(clear.redF(), 1.0f);
    EXPECT_FLOAT_EQ(clear.greenF(), 1.0f);
    EXPECT_FLOAT_EQ(clear.blueF(), 1.0f);

    const QColor azure = CStudentCustomColors::azureRadianceColor();
    EXPECT_GT(azure.redF(), 0.0f);
    EXPECT_NEAR(azure.redF(), 1.0 / 256, 1e-4);
    EXPECT_NEAR(azure.greenF(), 118.0 / 256, 1e-4);
    EXPECT_FLOAT_EQ(azure.blueF(), 1.0f);
    EXPECT_FLOAT_EQ(azure.alphaF(), 1.0f);

    const QColor fern = CStudentCustomColors::fernColor();
    EXPECT_NEAR(fern.redF(), 99.0 / 256, 1e-4);
    EXPECT_NEAR(fern.greenF(), 174.0 / 256, 1e-4);
    EXPECT_NEAR(fern.blueF(), 88.0 / 256, 1e-4);
}

TEST(ColoredViewTest, FillsWithItsColour) {
    CColoredView view;
    view.resize(10, 10);
    view.setBackgroundColor(CStudentCustomColors::fernColor());
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), CStudentCustomColors::fernColor().rgb());
}

TEST(TwoColorsButtonTest, CellsOfOneColourShareOnePicture) {
    CTwoColorsButton first;
    CTwoColorsButton second;
    first.setBackgroundColor(CStudentCustomColors::greyColor());
    second.setBackgroundColor(CStudentCustomColors::greyColor());
    first.setAlternativeBacgroundColor(CStudentCustomColors::azureRadianceColor());
    EXPECT_EQ(first.imageOne().cacheKey(), second.imageOne().cacheKey());
    EXPECT_NE(first.imageOne().cacheKey(), first.imageTwo().cacheKey());
    EXPECT_EQ(first.imageOne().size(), QSize(1, 1));
    EXPECT_EQ(first.imageOne().toImage().pixelColor(0, 0).rgb(), CStudentCustomColors::greyColor().rgb());
    second.setBackgroundColor(std::nullopt);
    EXPECT_TRUE(second.imageOne().isNull());
}

TEST(TwoColorsButtonTest, DefaultsAreBlackWhiteAndHelveticaTwelve) {
    CTwoColorsButton button;
    EXPECT_EQ(button.textColor(), QColor(Qt::black));
    EXPECT_EQ(button.alternativeTextColor(), QColor(Qt::white));
    EXPECT_EQ(button.titleFont().family(), QStringLiteral("Helvetica"));
    EXPECT_EQ(button.titleFont().pixelSize(), 12);
}

TEST(TwoColorsButtonTest, OnShowsSecondPictureAndLightTitleOffTheFirstAndDark) {
    CTwoColorsButton button;
    button.setText(QStringLiteral("Startup"));
    button.setBackgroundColor(CStudentCustomColors::silverChaliceColor());
    button.setAlternativeBacgroundColor(CStudentCustomColors::fernColor());
    struct Case {
        bool on;
        bool secondPicture;
        QColor title;
    };
    for (const Case& c : {Case{true, true, Qt::white}, Case{false, false, Qt::black}, Case{true, true, Qt::white},
                          Case{true, true, Qt::white}}) {
        button.setState(c.on);
        EXPECT_EQ(button.state(), c.on);
        EXPECT_EQ(button.displayedImage().cacheKey(),
                  (c.secondPicture ? button.imageTwo() : button.imageOne()).cacheKey());
        EXPECT_EQ(button.displayedTextColor(), c.title);
    }
}

TEST(TwoColorsButtonTest, ClickTogglesAndPressHighlights) {
    CTwoColorsButton button;
    button.resize(60, 20);
    button.setBackgroundColor(Qt::gray);
    button.setAlternativeBacgroundColor(Qt::blue);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isHighlighted());
    EXPECT_EQ(button.displayedImage().cacheKey(), button.imageTwo().cacheKey());
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_TRUE(button.state());
    EXPECT_EQ(button.displayedTextColor(), QColor(Qt::white));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(button.state());
    EXPECT_EQ(button.displayedImage().cacheKey(), button.imageOne().cacheKey());
}

TEST(ButtonCellTest, EachCellShowsItsOwnAlternativeWhilePressed) {
    CButtonCell first;
    CButtonCell second;
    const QPixmap firstImage = Solid(Qt::red);
    const QPixmap secondImage = Solid(Qt::green);
    const QPixmap pressed = Solid(Qt::blue);
    first.resize(10, 10);
    second.resize(10, 10);
    first.setImage(firstImage);
    first.setAlternativeImage(pressed);
    second.setImage(secondImage);
    second.setAlternativeImage(pressed);
    QTest::mousePress(&first, Qt::LeftButton);
    EXPECT_EQ(first.displayedImage().cacheKey(), pressed.cacheKey());
    QTest::mouseRelease(&first, Qt::LeftButton);
    EXPECT_EQ(first.displayedImage().cacheKey(), firstImage.cacheKey());
    QTest::mousePress(&second, Qt::LeftButton);
    QTest::mouseRelease(&second, Qt::LeftButton);
    EXPECT_EQ(second.displayedImage().cacheKey(), secondImage.cacheKey());
}

// A 12 x 12 picture: a 3-pixel frame of one colour with a marker pixel in
// each corner, and a centre of another colour.
QPixmap FramedPicture(const QColor& frame, const QColor& centre) {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(frame);
    for (int y = 3; y < 9; ++y) {
        for (int x = 3; x < 9; ++x) {
            image.setPixelColor(x, y, centre);
        }
    }
    image.setPixelColor(0, 0, Qt::black);
    image.setPixelColor(11, 0, Qt::black);
    image.setPixelColor(0, 11, Qt::black);
    image.setPixelColor(11, 11, Qt::black);
    image.setPixelColor(1, 1, Qt::white);
    return QPixmap::fromImage(image);
}

TEST(StretchableImageViewTest, CornersStayUnscaledAndEachViewDrawsItsOwnPicture) {
    CStretchableImageView first;
    CStretchableImageView second;
    const QPixmap firstPicture = FramedPicture(Qt::red, Qt::green);
    const QPixmap secondPicture = FramedPicture(Qt::blue, Qt::yellow);
    first.setImage(firstPicture);
    second.setImage(secondPicture);
    ASSERT_TRUE(first.initializeWithCapWidth(0.25, 0.25));
    ASSERT_TRUE(second.initializeWithCapWidth(0.25, 0.25));
    EXPECT_EQ(first.capRect(), QRectF(3, 3, 6, 6));
    first.resize(36, 36);
    second.resize(36, 36);

    const struct {
        const CStretchableImageView* view;
        QImage picture;
        QColor frame;
        QColor centre;
    } cases[] = {{&first, firstPicture.toImage(), Qt::red, Qt::green},
                 {&second, secondPicture.toImage(), Qt::blue, Qt::yellow}};
    for (const auto& c : cases) {
        const QImage drawn = const_cast<CStretchableImageView*>(c.view)->grab().toImage();
        ASSERT_EQ(drawn.size(), QSize(36, 36));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(drawn.pixel(x, y), c.picture.pixel(x, y)) << x << "," << y;
                EXPECT_EQ(drawn.pixel(33 + x, 33 + y), c.picture.pixel(9 + x, 9 + y)) << x << "," << y;
                EXPECT_EQ(drawn.pixel(33 + x, y), c.picture.pixel(9 + x, y)) << x << "," << y;
            }
        }
        EXPECT_EQ(drawn.pixelColor(18, 18).rgb(), c.centre.rgb());
        EXPECT_EQ(drawn.pixelColor(18, 1).rgb(), c.frame.rgb());
        EXPECT_EQ(drawn.pixelColor(4, 18).rgb(), c.centre.rgb());
    }
}

TEST(StretchableImageViewTest, CapFractionsOutOfRangeChangeNothing) {
    CStretchableImageView view;
    view.setImage(FramedPicture(Qt::red, Qt::green));
    ASSERT_TRUE(view.initializeWithCapWidth(0.25, 0.25));
    const QRectF kept = view.capRect();
    const std::pair<double, double> bad[] = {{0, 0.25},    {0.25, 0},   {0.5, 0.25},         {0.25, 0.5},
                                             {-0.1, 0.25}, {0.25, 0.7}, {std::nan(""), 0.25}};
    for (const auto& [w, h] : bad) {
        EXPECT_FALSE(view.initializeWithCapWidth(w, h)) << w << "," << h;
        EXPECT_EQ(view.capRect(), kept);
    }
}

TEST(StretchableImageViewTest, NoPictureDrawsNothing) {
    CStretchableImageView view;
    view.resize(10, 10);
    view.setAttribute(Qt::WA_TranslucentBackground);
    QPixmap canvas(10, 10);
    canvas.fill(Qt::magenta);
    view.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(canvas.toImage().pixelColor(5, 5).rgb(), QColor(Qt::magenta).rgb());
}

}  // namespace
}  // namespace orlune
