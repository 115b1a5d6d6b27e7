#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DisplaySynthetic.h"
#include "logging/OrluneSystemLog.h"
#include "PlatformBackends.h"
#include "QSMBlankScreen.h"
#include "QSMInformationView.h"

namespace orlune {

namespace {

// Whether a pixel is of the ink's colour, give or take anti-aliasing.
bool IsInk(QRgb pixel, QRgb ink) {
    return std::abs(qRed(pixel) - qRed(ink)) <= 96 && std::abs(qGreen(pixel) - qGreen(ink)) <= 96 &&
           std::abs(qBlue(pixel) - qBlue(ink)) <= 96;
}

// The box around every pixel of colour ink, or nothing.
std::optional<QRect> InkBox(const QImage& image, QRgb ink, const QRect& within = QRect()) {
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    int left = INT_MAX;
    int top = INT_MAX;
    int right = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (IsInk(image.pixel(x, y), ink)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Rows holding ink, counted as bands separated by empty rows.
int InkBands(const QImage& image, QRgb ink) {
    int bands = 0;
    bool bInBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool bInk = false;
        for (int x = 0; x < image.width() && !bInk; ++x) {
            bInk = IsInk(image.pixel(x, y), ink);
        }
        if (bInk && !bInBand) {
            ++bands;
        }
        bInBand = bInk;
    }
    return bands;
}

// A view that draws only its text, white on black, without smoothing.
std::unique_ptr<QSMInformationView> TextView(const QSize& size, const QString& text) {
    auto pView = std::make_unique<QSMInformationView>(QRect(QPoint(0, 0), size), text);
    pView->setBgColor(Qt::black);
    pView->setTextColor(Qt::white);
    pView->setFontName("DejaVu Sans");
    return pView;
}

QImage Render(QSMInformationView& view) {
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::shared_ptr<const QImage> Filled(const QSize& size, QColor colour) {
    auto pImage = std::make_shared<QImage>(size, QImage::Format_ARGB32);
    pImage->fill(colour);
    return pImage;
}

TEST(InformationViewTest, TextSizeTable) {
    const std::vector<std::tuple<int, int, int>> cases = {
        {0, 1080, 54},  {0, 100, 8},  {-5, 1080, 8}, {INT_MAX, 1080, 1080}, {INT_MAX, 100, 100},
        {30, 1080, 30}, {7, 1080, 8}, {0, 0, 8},     {INT_MIN, 500, 8},
    };
    for (const auto& [size, height, expected] : cases) {
        EXPECT_EQ(QSMInformationView::EffectiveFontSize(size, height), expected) << size << " at " << height;
    }
}

TEST(InformationViewTest, TheTextIsDrawnAtTheEffectiveSize) {
    // The ink of a capital H is as high as the font's capitals.
    for (const auto& [fontSize, height, expected] :
         std::vector<std::tuple<int, int, int>>{{0, 1080, 54}, {0, 100, 8}, {INT_MAX, 100, 100}, {-5, 300, 8}}) {
        auto pView = TextView(QSize(400, height), "H");
        pView->setFontSize(fontSize);
        pView->setAlignment(1);
        QFont font("DejaVu Sans");
        font.setPixelSize(expected);
        // Every pixel the text touched, faint edges of small glyphs included.
        const QImage image = Render(*pView);
        int top = INT_MAX;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) & 0xFFFFFF) != 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(bottom, 0) << fontSize << " at " << height;
        EXPECT_NEAR(bottom - top + 1, QFontMetrics(font).capHeight(), 2.0) << fontSize << " at " << height;
    }
}

TEST(InformationViewTest, AlignmentAndPadding) {
    struct Case {
        std::uint8_t alignment;
        int minLeft;
        int maxLeft;
        int minRight;
        int maxRight;
    };
    // 600 wide, padding 10: the text box runs from 10 to 589.
    const std::vector<Case> cases = {
        {0, 10, 16, 0, 600},
        {7, 10, 16, 0, 600},
        {1, 270, 300, 300, 330},
        {2, 0, 600, 582, 589},
    };
    for (const Case& c : cases) {
        auto pView = TextView(QSize(600, 200), "Hi");
        pView->setFontSize(40);
        pView->setTextPadding(10);
        pView->setAlignment(c.alignment);
        const auto ink = InkBox(Render(*pView), qRgb(255, 255, 255));
        ASSERT_TRUE(ink);
        EXPECT_GE(ink->left(), c.minLeft) << int(c.alignment);
        EXPECT_LE(ink->left(), c.maxLeft) << int(c.alignment);
        EXPECT_GE(ink->right(), c.minRight) << int(c.alignment);
        EXPECT_LE(ink->right(), c.maxRight) << int(c.alignment);
        // Centred vertically in the padded box.
        EXPECT_NEAR(ink->center().y(), 100, 8) << int(c.alignment);
    }
}

TEST(InformationViewTest, AMessageThatWrapsToThreeLinesShowsThree) {
    auto pView = TextView(QSize(300, 400), "WWWWW WWWWW WWWWW");
    pView->setFontSize(30);
    pView->setTextPadding(10);
    pView->setAlignment(1);
    EXPECT_EQ(InkBands(Render(*pView), qRgb(255, 255, 255)), 3);
}

TEST(InformationViewTest, CaptionPlaces) {
    const QString strTitle = QSMBlankScreen::LocalizedText(QStringLiteral("ID_ATTENTION_TITLE"));
    const QString strMessage = QSMBlankScreen::LocalizedText(QStringLiteral("ID_ATTENTION_MESSAGE"));
    struct Case {
        QSize screen;
        int titleSize;
        int messageSize;
        int margin;
    };
    for (const Case& c : std::vector<Case>{{{1920, 1080}, 131, 51, 98}, {{1280, 720}, 87, 34, 65}}) {
        SCOPED_TRACE(c.screen.width());
        const auto places = QSMInformationView::CaptionPlaces(c.screen, strTitle, strMessage);
        EXPECT_EQ(places.title.fontSize, c.titleSize);
        EXPECT_EQ(places.message.fontSize, c.messageSize);
        // As wide as the screen less the same margin on both sides, the
        // title above the message, the pair as far from the top as from the
        // bottom.
        for (const QRect& rect : {places.title.rect, places.message.rect}) {
            EXPECT_EQ(rect.left(), c.margin);
            EXPECT_EQ(c.screen.width() - 1 - rect.right(), c.margin);
        }
        EXPECT_GT(places.title.rect.height(), 0);
        EXPECT_GT(places.message.rect.height(), 0);
        EXPECT_LE(places.title.rect.bottom(), places.message.rect.top());
        EXPECT_NEAR(places.title.rect.top(), c.screen.height() - 1 - places.message.rect.bottom(), 1);
    }
    // Alone, a caption is in the middle itself.
    const auto alone = QSMInformationView::CaptionPlaces(QSize(1280, 720), strTitle, QString());
    EXPECT_EQ(alone.message.rect.height(), 0);
    EXPECT_NEAR(alone.title.rect.center().y(), 360, 1);
}

TEST(InformationViewTest, TheAttentionMessageStaysOnOneLine) {
    const QString strMessage = QSMBlankScreen::LocalizedText(QStringLiteral("ID_ATTENTION_MESSAGE"));
    ASSERT_FALSE(strMessage.isEmpty());
    for (const QSize& screen : {QSize(1920, 1080), QSize(1280, 720), QSize(1600, 1000)}) {
        SCOPED_TRACE(screen.width());
        const auto caption = QSMInformationView::CaptionPlaces(screen, QString(), strMessage).message;
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setPixelSize(caption.fontSize);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(strMessage), caption.rect.width());
        EXPECT_LE(caption.rect.right(), screen.width());
        EXPECT_LE(caption.rect.height(), QFontMetrics(font).height() + 1);
    }
}

TEST(InformationViewTest, CaptionsAreDrawnInTheirRectanglesAndOnlyWithText) {
    const QRgb titleColour = qRgb(255, 235, 58);
    const QRgb white = qRgb(255, 255, 255);
    QSMInformationView view(QRect(0, 0, 1280, 720), std::nullopt);
    view.setBgColor(Qt::black);
    // Nothing but the background without captions.
    EXPECT_FALSE(InkBox(Render(view), white));
    EXPECT_FALSE(InkBox(Render(view), titleColour));

    view.setAttentionTitle("Title");
    QImage image = Render(view);
    const auto titleInk = InkBox(image, titleColour);
    ASSERT_TRUE(titleInk);
    EXPECT_TRUE(QSMInformationView::CaptionPlaces(view.size(), "Title", QString()).title.rect.contains(*titleInk));
    EXPECT_FALSE(InkBox(image, white));

    view.setAttentionMessage("Message");
    image = Render(view);
    const auto messageInk = InkBox(image, white);
    ASSERT_TRUE(messageInk);
    EXPECT_TRUE(QSMInformationView::CaptionPlaces(view.size(), "Title", "Message").message.rect.contains(*messageInk));

    view.setAttentionTitle("");
    EXPECT_FALSE(InkBox(Render(view), titleColour));
}

TEST(InformationViewTest, TheCaptionsStandInTheMiddleOfTheScreen) {
    // As the shield shows them: the captions of the application on a
    // screen of one colour.
    const QRgb titleColour = qRgb(255, 235, 58);
    const QRgb white = qRgb(255, 255, 255);
    for (const QSize& screen : {QSize(1280, 720), QSize(1920, 1080)}) {
        SCOPED_TRACE(screen.width());
        QSMInformationView view(QRect(QPoint(0, 0), screen), std::nullopt);
        view.setBgColor(Qt::black);
        view.setAttentionTitle(QSMBlankScreen::LocalizedText(QStringLiteral("ID_ATTENTION_TITLE")));
        view.setAttentionMessage(QSMBlankScreen::LocalizedText(QStringLiteral("ID_ATTENTION_MESSAGE")));
        const QImage image = Render(view);
        const auto title = InkBox(image, titleColour);
        const auto message = InkBox(image, white);
        ASSERT_TRUE(title && message);
        const int nMiddleX = screen.width() / 2;
        const int nMiddleY = screen.height() / 2;
        EXPECT_NEAR(title->center().x(), nMiddleX, screen.width() / 100) << "the title is not centred";
        EXPECT_NEAR(message->center().x(), nMiddleX, screen.width() / 100) << "the message is not centred";
        EXPECT_LT(title->bottom(), message->top()) << "the title is not above the message";
        EXPECT_NEAR((title->top() + message->bottom()) / 2, nMiddleY, screen.height() / 20)
            << "the captions are not in the middle from top to bottom";
    }
}

TEST(InformationViewTest, BackgroundLayers) {
    const QRgb green = qRgb(0, 255, 0);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString clearPath = folder.filePath("clear");
    ASSERT_TRUE(Filled(QSize(8, 8), QColor(0, 0, 0, 0))->save(clearPath + ".png"));
    const QString bluePath = folder.filePath("blue");
    ASSERT_TRUE(Filled(QSize(8, 8), QColor(0, 0, 255))->save(bluePath + ".png"));

    struct Case {
        const char* name;
        std::optional<QString> picture;
        QRgb expected;
    };
    const std::vector<Case> cases = {
        {"opaque colour hides the still picture", std::nullopt, red},
        {"a picture covers it", bluePath, blue},
        {"a missing picture gives the colour", folder.filePath("missing"), red},
        {"a transparent picture shows the still picture", clearPath, green},
    };
    for (const Case& c : cases) {
        QSMInformationView view(QRect(0, 0, 200, 100), std::nullopt);
        view.setBgColor(QColor(255, 0, 0));
        view.setScreenshotImage(Filled(QSize(40, 20), QColor(0, 255, 0)));
        if (c.picture) {
            view.updateBackgroundImage(*c.picture, "png");
        }
        const QImage image = Render(view);
        EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, c.expected & 0xFFFFFF) << c.name;
        EXPECT_EQ(image.pixel(195, 95) & 0xFFFFFF, c.expected & 0xFFFFFF) << c.name;
    }
}

TEST(InformationViewTest, AnUnknownFontGivesTheDefault) {
    const QString fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_EQ(QSMInformationView::ResolveFontFamily("No Such Font Anywhere"), fallback);
    EXPECT_EQ(QSMInformationView::ResolveFontFamily(""), fallback);
    if (QFontDatabase::families().contains("DejaVu Sans")) {
        EXPECT_EQ(QSMInformationView::ResolveFontFamily("dejavu SANS"), "DejaVu Sans");
    }
}

// Collects the system log lines while it lives.
class TraceLines {
public:
    TraceLines() {
        SetSystemLogSinkForTesting([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines.push_back(line);
        });
    }
    ~TraceLines() { SetSystemLogSinkForTesting({}); }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_lines, {});
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

class BlankScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_pFeature->stop();
        m_pFeature->SetScreenSourceForTesting({});
    }
    void UseScreens(std::vector<QRect> rects) {
        m_pFeature->SetScreenSourceForTesting([rects] {
            std::vector<QSMBlankScreen::ShieldScreen> screens;
            for (const QRect& rect : rects) {
                screens.push_back({rect, nullptr});
            }
            return screens;
        });
    }
    std::vector<QRect> ShieldRects() {
        std::vector<QRect> rects;
        for (QSMInformationView* pShield : m_pFeature->ShieldsForTesting()) {
            rects.push_back(pShield->geometry());
        }
        return rects;
    }

    std::shared_ptr<QSMBlankScreen> m_pFeature = QSMBlankScreen::sharedInstance();
};

TEST_F(BlankScreenTest, OneShieldPerScreenAtItsGeometry) {
    const std::vector<std::vector<QRect>> cases = {
        {QRect(0, 0, 1920, 1080)},
        {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)},
        {QRect(0, 0, 1920, 1080), QRect(100, -900, 1600, 900)},
        {},
    };
    for (const auto& screens : cases) {
        UseScreens(screens);
        m_pFeature->start();
        EXPECT_EQ(m_pFeature->getState(), 2);
        EXPECT_EQ(ShieldRects(), screens);
        for (QSMInformationView* pShield : m_pFeature->ShieldsForTesting()) {
            EXPECT_TRUE(pShield->isVisible());
        }
        m_pFeature->stop();
        EXPECT_EQ(m_pFeature->getState(), 0);
        EXPECT_TRUE(m_pFeature->ShieldsForTesting().empty());
    }
}

TEST_F(BlankScreenTest, TraceLinesInOrderAndRepeatedStartsAndStopsDoNothing) {
    UseScreens({QRect(0, 0, 800, 600)});
    TraceLines lines;
    m_pFeature->start();
    const std::vector<std::string> started = {
        "BS: attempt to START",           "BS: start create all BS windows", "BS: create a single BS window",
        "BS: start set BS parameters",    "BS: end set BS parameters",       "BS: created BS window",
        "have valid contentView",         "BS: set parameters to BS window", "BS: end create a single BS window",
        "BS: end created all BS windows", "BS: STARTED blank screen",
    };
    EXPECT_EQ(lines.Take(), started);
    QSMInformationView* pShield = m_pFeature->ShieldsForTesting().at(0);
    m_pFeature->start();
    EXPECT_TRUE(lines.Take().empty());
    EXPECT_EQ(m_pFeature->ShieldsForTesting(), std::vector<QSMInformationView*>{pShield});

    m_pFeature->stop();
    const std::vector<std::string> stopped = {
        "BS: attempt to STOP blank screen ", "BS: start remove all BS windows", "BS: start remove single BS window",
        "BS: end remove single BS window",   "BS: end remove all BS windows",   "BS: STOPPED blank screen",
    };
    EXPECT_EQ(lines.Take(), stopped);
    m_pFeature->stop();
    EXPECT_TRUE(lines.Take().empty());
    EXPECT_EQ(m_pFeature->getState(), 0);
}

// A shield that cannot be made is named in the trace with the exception's
// readable type; the other screens keep theirs.
TEST_F(BlankScreenTest, AShieldThatFailsIsTracedWithItsReadableExceptionName) {
    UseScreens({QRect(0, 0, 800, 600), QRect(800, 0, 640, 480)});
    int nMade = 0;
    m_pFeature->SetShieldHookForTesting([&nMade](QSMInformationView&) {
        if (nMade++ == 0) {
            throw std::runtime_error("no room for the shield");
        }
    });
    TraceLines lines;
    m_pFeature->start();
    m_pFeature->SetShieldHookForTesting({});
    const std::vector<std::string> trace = lines.Take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(),
                         "Error create BS window. Exception name: std::runtime_error. Exception reason: no room for "
                         "the shield."),
              1)
        << ::testing::PrintToString(trace);
    EXPECT_EQ(ShieldRects(), std::vector<QRect>{QRect(800, 0, 640, 480)});
    EXPECT_EQ(m_pFeature->getState(), 2);
}

TEST_F(BlankScreenTest, SettingsReachTheShieldAndPictureModeShowsTheCapture) {
    // The first display shows a green picture; the shield's picture is clear.
    auto pSynthetic = std::make_shared<Platform::DisplaySynthetic>();
    pSynthetic->AddDisplay(1, 0, 0, 64, 32, true);
    std::vector<std::uint8_t> pixels(64 * 32 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i + 1] = 0xFF;  // blue, green, red, unused
    }
    ASSERT_TRUE(pSynthetic->SetPicture(1, pixels));
    Platform::InstallBackends(pSynthetic, pSynthetic);
    QTemporaryDir folder;
    const QString clearPath = folder.filePath("clear");
    ASSERT_TRUE(Filled(QSize(8, 8), QColor(0, 0, 0, 0))->save(clearPath + ".png"));

    UseScreens({QRect(0, 0, 320, 200)});
    m_pFeature->useBackgroundImage = true;
    m_pFeature->backgroundImage = clearPath;
    m_pFeature->backgroundImageType = "png";
    m_pFeature->message = "";
    m_pFeature->start();
    Platform::InstallBackends(nullptr, nullptr);
    ASSERT_EQ(m_pFeature->ShieldsForTesting().size(), 1U);
    QSMInformationView& shield = *m_pFeature->ShieldsForTesting().front();
    ASSERT_TRUE(m_pFeature->MainScreenImageForTesting());
    EXPECT_EQ(m_pFeature->MainScreenImageForTesting()->size(), QSize(64, 32));
    const QImage image = Render(shield);
    EXPECT_EQ(image.pixel(2, 190) & 0xFFFFFF, 0x00FF00U);
    m_pFeature->stop();
    EXPECT_FALSE(m_pFeature->MainScreenImageForTesting());

    // Text mode with the defaults: the still picture is hidden by black.
    m_pFeature->useBackgroundImage = false;
    m_pFeature->message = "Attention, please!";
    m_pFeature->start();
    EXPECT_EQ(Render(*m_pFeature->ShieldsForTesting().front()).pixel(2, 190) & 0xFFFFFF, 0U);
    m_pFeature->backgroundImage = "lock";
    m_pFeature->backgroundImageType = "jpg";
}

// Both modes as a student sees them at 1920 x 1080; the pictures are kept
// when ORLUNE_SCREENSHOT_DIR names a folder.
TEST_F(BlankScreenTest, ScreenshotsOfBothModes) {
    UseScreens({QRect(0, 0, 1920, 1080)});
    const char* szFolder = std::getenv("ORLUNE_SCREENSHOT_DIR");
    m_pFeature->fontSize = 0;
    m_pFeature->start();
    QImage text = Render(*m_pFeature->ShieldsForTesting().front());
    m_pFeature->stop();
    // The message is centred: its ink in the middle band centres on the screen.
    const auto ink = InkBox(text, qRgb(255, 255, 255), QRect(0, 505, 1920, 75));
    ASSERT_TRUE(ink);
    EXPECT_NEAR(ink->center().x(), 960, 6);
    EXPECT_NEAR(ink->center().y(), 540, 10);
    const auto title = InkBox(text, qRgb(255, 235, 58));
    ASSERT_TRUE(title);
    EXPECT_TRUE(QRect(108, 140, 1875, 310).contains(*title));

    // Picture mode: a half-transparent picture over a still picture.
    auto pSynthetic = std::make_shared<Platform::DisplaySynthetic>();
    pSynthetic->AddDisplay(1, 0, 0, 1920, 1080, true);
    std::vector<std::uint8_t> pixels(1920 * 1080 * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::size_t x = (i / 4) % 1920;
        pixels[i] = static_cast<std::uint8_t>(x * 255 / 1920);
        pixels[i + 1] = 0x80;
        pixels[i + 2] = 0x40;
    }
    ASSERT_TRUE(pSynthetic->SetPicture(1, pixels));
    Platform::InstallBackends(pSynthetic, pSynthetic);
    QTemporaryDir folder;
    QImage picture(480, 270, QImage::Format_ARGB32);
    picture.fill(QColor(20, 20, 60, 200));
    ASSERT_TRUE(picture.save(folder.filePath("blankscreen.png")));
    m_pFeature->useBackgroundImage = true;
    m_pFeature->backgroundImage = folder.filePath("blankscreen");
    m_pFeature->backgroundImageType = "png";
    m_pFeature->message = "";
    m_pFeature->start();
    Platform::InstallBackends(nullptr, nullptr);
    QImage pictureMode = Render(*m_pFeature->ShieldsForTesting().front());
    m_pFeature->stop();
    EXPECT_TRUE(InkBox(pictureMode, qRgb(255, 235, 58)));
    if (szFolder != nullptr) {
        text.save(QString(szFolder) + "/attention-text.png");
        pictureMode.save(QString(szFolder) + "/attention-picture.png");
    }
    m_pFeature->useBackgroundImage = false;
    m_pFeature->message = "Attention, please!";
    m_pFeature->backgroundImage = "lock";
    m_pFeature->backgroundImageType = "jpg";
}

}  // namespace

}  // namespace orlune
