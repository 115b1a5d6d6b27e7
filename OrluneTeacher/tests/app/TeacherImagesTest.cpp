#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "app/TeacherImages.h"

using namespace orlune;

namespace {

// The icon theme is process-wide: each test puts back what it found.
class TeacherImagesTest : public testing::Test {
protected:
    void TearDown() override {
        QIcon::setThemeName(m_strTheme);
        QIcon::setFallbackThemeName(m_strFallback);
    }

    const QString m_strTheme = QIcon::themeName();
    const QString m_strFallback = QIcon::fallbackThemeName();
};

QImage Face(const QString& strName) {
    return CTeacherImages::icon(strName).pixmap(CTeacherImages::kSize, CTeacherImages::kSize).toImage();
}

int DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

int ColourfulPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = QColor::fromRgba(image.pixel(x, y));
            n += colour.alpha() > 128 && colour.hsvSaturation() > 80 ? 1 : 0;
        }
    }
    return n;
}

TEST_F(TeacherImagesTest, EveryImageIsADrawnSymbolOfTheIconTheme) {
    for (const char* szName : {"start_class", "stop_class", "demo_active", "showcase_active", "remote_control",
                               "live_view_active", "blank_screen_active", "block_web_active", "dismiss_active",
                               "stop_all", "add_active", "classroom_manager_active", "notification_bell", "open_active",
                               "edit_active", "delete_active", "new_classroom"}) {
        SCOPED_TRACE(szName);
        const QString strName = QString::fromLatin1(szName);
        const QIcon icon = CTeacherImages::icon(strName);
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(QIcon::hasThemeIcon(CTeacherImages::themeIconName(strName)));
        // a symbol with shading, not a flat square of one colour
        EXPECT_GT(DistinctColours(Face(strName)), 16);
    }
}

TEST_F(TeacherImagesTest, EveryImageComesAtExactlyTheSizeAskedFor) {
    // A tool button sets its label below the picture it gets: a picture
    // smaller than its neighbours' puts the label higher than theirs.
    for (const char* szName :
         {"start_class", "demo_active", "demo_inactive", "showcase_active", "remote_control", "live_view_active",
          "live_view_inactive", "blank_screen_active", "block_web_active", "dismiss_active", "stop_all", "add_active",
          "classroom_manager_active", "notification_bell"}) {
        for (const int nSize : {16, 24, CTeacherImages::kSize, 48}) {
            const QPixmap pixmap = CTeacherImages::icon(QString::fromLatin1(szName)).pixmap(QSize(nSize, nSize));
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(nSize, nSize)) << szName << " at " << nSize;
        }
    }
}

TEST_F(TeacherImagesTest, AnInactiveImageIsTheGreyFaceOfTheActiveOne) {
    for (const char* szFamily :
         {"demo", "showcase", "live_view", "blank_screen", "block_web", "dismiss", "add", "open", "edit", "delete"}) {
        SCOPED_TRACE(szFamily);
        const QString strFamily = QString::fromLatin1(szFamily);
        const QImage active = Face(strFamily + "_active");
        const QImage inactive = Face(strFamily + "_inactive");
        ASSERT_FALSE(inactive.isNull());
        EXPECT_NE(active, inactive);
        EXPECT_EQ(ColourfulPixels(inactive), 0);
        // a picture, not an empty face
        int nDrawn = 0;
        for (int y = 0; y < inactive.height(); ++y) {
            for (int x = 0; x < inactive.width(); ++x)
                nDrawn += qAlpha(inactive.pixel(x, y)) > 0 ? 1 : 0;
        }
        EXPECT_GT(nDrawn, 100);
    }
}

TEST_F(TeacherImagesTest, WithoutADesktopThemeTheDebianThemeFillsIn) {
    // a bare window manager: no theme, or only hicolor, which has no action icons
    for (const char* szDesktop : {"", "hicolor"}) {
        SCOPED_TRACE(szDesktop);
        QIcon::setThemeName(QString::fromLatin1(szDesktop));
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
        CTeacherImages::useFallbackIconTheme();
        EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(CTeacherImages::kFallbackTheme));
        EXPECT_FALSE(QIcon::fromTheme(QStringLiteral("x-office-presentation")).isNull());
    }
}

TEST_F(TeacherImagesTest, ADesktopThemeComesFirstAndTheFallbackFillsItsGaps) {
    // a desktop theme with one of the names only, drawn red
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir root(folder.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("Desk/32x32/mimetypes")));
    QFile index(root.filePath(QStringLiteral("Desk/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(
        "[Icon Theme]\nName=Desk\nDirectories=32x32/mimetypes\n\n"
        "[32x32/mimetypes]\nSize=32\nType=Fixed\n");
    index.close();
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(root.filePath(QStringLiteral("Desk/32x32/mimetypes/x-office-presentation.png"))));
    const QStringList paths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(QStringList(folder.path()) + paths);
    QIcon::setThemeName(QStringLiteral("Desk"));

    CTeacherImages::useFallbackIconTheme();
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("Desk"));
    EXPECT_EQ(Face(QStringLiteral("demo_active")).pixel(16, 16), qRgb(255, 0, 0));
    EXPECT_FALSE(CTeacherImages::icon(QStringLiteral("dismiss_active")).isNull());
    QIcon::setThemeSearchPaths(paths);
}

TEST_F(TeacherImagesTest, UnknownNamesGiveNoIcon) {
    for (const char* szName : {"", "nothing", "_active", "demo_sideways", "classroom_item_inactive"}) {
        SCOPED_TRACE(szName);
        EXPECT_TRUE(CTeacherImages::icon(QString::fromLatin1(szName)).isNull());
    }
    EXPECT_FALSE(CTeacherImages::icon(QStringLiteral("classroom_item")).isNull());
}

}  // namespace
