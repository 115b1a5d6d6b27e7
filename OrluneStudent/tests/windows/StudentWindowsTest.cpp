#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <memory>

#include "controls/ElidingLabel.h"
#include "queue/OrluneNotificationCenter.h"
#include "OrluneQtTestLoop.h"
#include "hub/StudentClassroomManager.h"
#include "controls/StudentCustomColors.h"
#include "windows/StudentDismissNotice.h"
#include "windows/StudentHeaderViewController.h"
#include "windows/StudentLocalizedText.h"
#include "windows/StudentMainWindowController.h"
#include "windows/StudentPictures.h"
#include "windows/StudentPreferencesWindowController.h"

namespace orlune {
namespace {

// The words on the last line of a text as a word-wrapping label of that
// width lays it out.
int WordsOnLastLine(const QLabel& label) {
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QString strLast;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        strLast = label.text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return static_cast<int>(strLast.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

TEST(StudentDismissNoticeTest, StandsInTheMiddleOfTheScreenWithNoWordAloneOnItsLastLine) {
    const QString strText = CStudentClassroomManager::LocalizedText(CStudentClassroomManager::kDismissTextKey);
    ASSERT_FALSE(strText.isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The application's text, and texts whose last word would stand alone
    // at the title's width, short and long.
    for (const QString& strShown :
         {strText, strText + QStringLiteral(" Again."), QStringLiteral("Wait a little, then join."),
          strText + QLatin1Char(' ') + strText + QStringLiteral(" Now.")}) {
        SCOPED_TRACE(strShown.toStdString());
        CStudentDismissNotice notice(COrluneNotificationCenter::Create());
        notice.showText(strShown);
        ASSERT_TRUE(RunMainLoopUntil([&] { return notice.isVisible(); }));
        const QLabel* pText = notice.textLabel();
        EXPECT_EQ(pText->text(), strShown);
        EXPECT_TRUE(pText->alignment().testFlag(Qt::AlignHCenter));
        const int nWords = static_cast<int>(strShown.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
        EXPECT_GE(WordsOnLastLine(*pText), std::min(nWords, 2))
            << "a word alone on the last line, " << pText->width() << " wide";
        // The whole text shows, and the title.
        EXPECT_GE(pText->height(), pText->heightForWidth(pText->width()));
        EXPECT_LE(notice.width(), screen.width());
        QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        titleFont.setBold(true);
        const QFontMetrics title(titleFont);
        EXPECT_GE(notice.width(), title.horizontalAdvance(notice.windowTitle()) + 4 * title.height());
        // In the middle of the screen.
        const QPoint centre = notice.frameGeometry().center();
        EXPECT_NEAR(centre.x(), screen.center().x(), 2) << "placed at " << notice.frameGeometry().x();
        EXPECT_NEAR(centre.y(), screen.center().y(), 2) << "placed at " << notice.frameGeometry().y();
    }
}

TEST(StudentDismissNoticeTest, GoesWhenTheStudentIsInAClassroomAgain) {
    const auto spCenter = COrluneNotificationCenter::Create();
    CStudentDismissNotice notice(spCenter);
    notice.showText(QStringLiteral("Sent out"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return notice.isVisible(); }));
    // Connecting, refused or not, leaves it; the join that succeeds takes it away.
    spCenter->post(CStudentClassroomManager::kClassroomConnecting, nullptr);
    spCenter->post(CStudentClassroomManager::kClassroomDisconnected, nullptr);
    EXPECT_TRUE(notice.isVisible());
    spCenter->post(CStudentClassroomManager::kClassroomConnected, nullptr);
    EXPECT_FALSE(notice.isVisible());
    // Dismissed again, it comes back.
    notice.showText(QStringLiteral("Sent out"));
    EXPECT_TRUE(RunMainLoopUntil([&] { return notice.isVisible(); }));
}

TEST(StudentPicturesTest, EveryPictureTheWindowsNameIsBuiltIn) {
    const struct {
        const char* name;
        QSize size;
    } cases[] = {
        {"connect_button_normal_state", {80, 28}}, {"connect_button_click_state", {80, 28}},
        {"connect_button_hover_state", {80, 28}},  {"disconnect_button_on", {80, 28}},
        {"disconnect_button_hover", {80, 28}},     {"user_connected", {32, 32}},
        {"user_not_connected", {32, 32}},          {"list_of_classes_normal_state", {28, 28}},
        {"list_of_classes_click_state", {28, 28}}, {"list_of_classes_hover_state", {28, 28}},
    };
    for (const auto& c : cases) {
        const QPixmap picture = CStudentPictures::picture(QString::fromLatin1(c.name));
        EXPECT_FALSE(picture.isNull()) << c.name;
        EXPECT_EQ(picture.size(), c.size) << c.name;
    }
    EXPECT_TRUE(CStudentPictures::picture(QStringLiteral("no_such_picture")).isNull());
    // Pictures that differ by state must look different.
    EXPECT_NE(CStudentPictures::picture(QStringLiteral("user_connected")).toImage(),
              CStudentPictures::picture(QStringLiteral("user_not_connected")).toImage());
}

TEST(StudentHeaderTest, ShowsTheNameOnGreenAndTheClassListButtonFollowsItsState) {
    CStudentHeaderViewController header;
    header.resize(360, 44);
    header.show();
    EXPECT_EQ(header.palette().color(QPalette::Window), CStudentCustomColors::fernColor());
    EXPECT_TRUE(header.autoFillBackground());
    EXPECT_EQ(header.applicationNameTextField()->text(),
              CStudentLocalizedText::text(QStringLiteral("ID_Application_Name")));
    EXPECT_FALSE(header.applicationNameTextField()->text().isEmpty());
    EXPECT_EQ(header.getState(), 0);

    auto* pButton = header.classListButton();
    EXPECT_EQ(pButton->displayedImage().toImage(),
              CStudentPictures::picture(QStringLiteral("list_of_classes_normal_state")).toImage());
    EXPECT_EQ(pButton->alternateImage().toImage(),
              CStudentPictures::picture(QStringLiteral("list_of_classes_click_state")).toImage());
    header.simulateClassListButtonClicked(true);
    EXPECT_TRUE(pButton->isChecked());
    header.simulateClassListButtonClicked(false);
    EXPECT_FALSE(pButton->isChecked());
    header.disableClassListButton(true);
    EXPECT_FALSE(pButton->isEnabled());
    header.disableClassListButton(false);
    EXPECT_TRUE(pButton->isEnabled());

    // The buttons without an action are not offered.
    EXPECT_FALSE(header.settingsButton()->isVisible());
    EXPECT_FALSE(header.backButton()->isVisible());
    EXPECT_TRUE(pButton->isVisible());
}

TEST(StudentMainWindowTest, HoldsHeaderAndContentAndTheContentHearsTheHub) {
    auto spCenter = COrluneNotificationCenter::Create();
    CStudentMainWindowController window(spCenter);
    window.show();
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.windowTitle(), CStudentLocalizedText::text(QStringLiteral("ID_Application_Name")));
    ASSERT_NE(window.headerViewController(), nullptr);
    ASSERT_NE(window.mainViewController(), nullptr);
    EXPECT_EQ(window.statusView(), window.mainViewController()->statusViewController());
    EXPECT_EQ(window.notConnectedTextField(), window.mainViewController()->notConnectedTextField());
    EXPECT_EQ(window.availableClassesTextField(), window.mainViewController()->availableClassesTextField());
    // The header sits above the content.
    EXPECT_LT(window.headerViewController()->geometry().bottom(), window.mainViewController()->geometry().top() + 1);

    using Hub = CStudentClassroomManager;
    spCenter->post(QString::fromLatin1(Hub::kAddClassroom), nullptr,
                   {{Hub::kClassroomId, QStringLiteral("7")},
                    {Hub::kClassroomName, QStringLiteral("Physics")},
                    {Hub::kTeacherName, QStringLiteral("Mr. Ode")}});
    ASSERT_EQ(window.mainViewController()->tableContents().size(), 1u);
    EXPECT_EQ(window.mainViewController()->availableClassesKey(),
              QStringLiteral("ID_Classrooms_Available_Not_Connected"));
}

// Every shown text of the window fits its field: a single-line label is at
// least as wide as its text, a wrapped one tall enough, a button title is not
// elided, and every shown part lies inside the window (rows inside the
// list's viewport).
void ExpectNothingClipped(QWidget& window) {
    const QRect windowRect = window.rect();
    for (QWidget* pChild : window.findChildren<QWidget*>()) {
        if (!pChild->isVisibleTo(&window) || pChild->width() == 0) {
            continue;
        }
        QRect shown = QRect(pChild->mapTo(&window, QPoint(0, 0)), pChild->size());
        EXPECT_GE(shown.left(), windowRect.left()) << pChild->metaObject()->className();
        EXPECT_LE(shown.right(), windowRect.right()) << pChild->metaObject()->className();
        if (auto* pLabel = qobject_cast<QLabel*>(pChild); pLabel && !pLabel->text().isEmpty()) {
            const QFontMetrics metrics(pLabel->font());
            if (pLabel->wordWrap()) {
                EXPECT_LE(pLabel->heightForWidth(pLabel->width()), pLabel->height()) << pLabel->text().toStdString();
            } else {
                EXPECT_LE(metrics.horizontalAdvance(pLabel->text()), pLabel->contentsRect().width())
                    << pLabel->text().toStdString();
            }
        }
        if (auto* pButton = dynamic_cast<CButtonWithHoverState*>(pChild)) {
            EXPECT_EQ(pButton->displayedTitle(),
                      pButton->text().isEmpty() ? pButton->displayedTitle() : pButton->text());
        }
    }
}

// Saves what a user would see when ORLUNE_SCREENSHOT_DIR names a folder.
void SaveScreenshot(QWidget& window, const QString& strName) {
    const QString strFolder = qEnvironmentVariable("ORLUNE_SCREENSHOT_DIR");
    if (!strFolder.isEmpty()) {
        window.grab().save(QDir(strFolder).filePath(strName + QStringLiteral(".png")));
    }
}

TEST(StudentMainWindowTest, EveryFaceWithNoneOneAndTwelveRowsShowsEveryTextWhole) {
    using Hub = CStudentClassroomManager;
    const QStringList classes = {QStringLiteral("Biology 2B"),           QStringLiteral("Chemistry Lab"),
                                 QStringLiteral("Design & Technology"),  QStringLiteral("English Literature"),
                                 QStringLiteral("French for Beginners"), QStringLiteral("Geography"),
                                 QStringLiteral("History of Art"),       QStringLiteral("Mathematics Set 1"),
                                 QStringLiteral("Music Theory"),         QStringLiteral("Physical Education"),
                                 QStringLiteral("Religious Studies"),    QStringLiteral("Spanish Year 9")};
    const struct {
        const char* name;
        const char* notification;  // none: not connected
        bool openEnrollment;
    } faces[] = {
        {"not-connected", nullptr, false},
        {"connecting", Hub::kClassroomConnecting, false},
        {"connected", Hub::kClassroomConnected, false},
        {"connected-open", Hub::kClassroomConnected, true},
    };
    for (const auto& face : faces) {
        for (const int nRows : {0, 1, 12}) {
            SCOPED_TRACE(std::string(face.name) + " " + std::to_string(nRows));
            auto spCenter = COrluneNotificationCenter::Create();
            CStudentMainWindowController window(spCenter);
            window.show();
            for (int i = 0; i < nRows; ++i) {
                spCenter->post(QString::fromLatin1(Hub::kAddClassroom), nullptr,
                               {{Hub::kClassroomId, QString::number(i + 1)},
                                {Hub::kClassroomName, classes[i]},
                                {Hub::kTeacherName, QStringLiteral("Mrs. Whitfield-Okafor")}});
            }
            if (face.notification != nullptr) {
                spCenter->post(QString::fromLatin1(face.notification), nullptr,
                               {{Hub::kClassroomId, QStringLiteral("99")},
                                {Hub::kClassroomName, QStringLiteral("Physics 11C")},
                                {Hub::kTeacherName, QStringLiteral("Mr. Abernathy")},
                                {Hub::kClassroomOpenEnrollment, face.openEnrollment}});
            }
            // The list lays its rows out over a few passes of the event loop.
            QCoreApplication::processEvents();
            ASSERT_TRUE(RunMainLoopUntil([&] {
                for (const auto* pRow : window.mainViewController()->tableContents()) {
                    if (pRow->height() < pRow->minimumSizeHint().height()) {
                        return false;
                    }
                }
                return true;
            }));
            ExpectNothingClipped(window);
            // Every row's Join button lies wholly inside the list's width
            // (rows below the fold are reached by scrolling).
            for (const auto* pRow : window.mainViewController()->tableContents()) {
                auto* pViewport = pRow->parentWidget()->parentWidget();
                const QRect button(pRow->joinButton()->mapTo(pViewport, QPoint(0, 0)), pRow->joinButton()->size());
                EXPECT_GE(button.left(), 0);
                EXPECT_LE(button.right(), pViewport->rect().right());
            }
            SaveScreenshot(window, QStringLiteral("window-%1-%2").arg(QString::fromLatin1(face.name)).arg(nRows));
        }
    }
}

TEST(StudentMainWindowTest, LongNamesAreShortenedAndKeepTheJoinButtonInView) {
    using Hub = CStudentClassroomManager;
    auto spCenter = COrluneNotificationCenter::Create();
    CStudentMainWindowController window(spCenter);
    window.show();
    const QString strLong = QStringLiteral("Advanced Placement Computer Science Principles, Section 4 (Tuesdays)");
    const QString strTeacher = QStringLiteral("Professor Maximiliane Vanderbilt-Featherstonehaugh");
    spCenter->post(
        QString::fromLatin1(Hub::kAddClassroom), nullptr,
        {{Hub::kClassroomId, QStringLiteral("1")}, {Hub::kClassroomName, strLong}, {Hub::kTeacherName, strTeacher}});
    spCenter->post(QString::fromLatin1(Hub::kClassroomConnected), nullptr,
                   {{Hub::kClassroomId, QStringLiteral("2")},
                    {Hub::kClassroomName, strLong},
                    {Hub::kTeacherName, strTeacher},
                    {Hub::kClassroomOpenEnrollment, true}});
    QCoreApplication::processEvents();
    ASSERT_TRUE(RunMainLoopUntil([&] {
        const auto* pRow = window.mainViewController()->tableContents().front();
        return pRow->height() >= pRow->minimumSizeHint().height();
    }));
    const auto* pRow = window.mainViewController()->tableContents().front();
    auto* pViewport = pRow->parentWidget()->parentWidget();
    const QRect button(pRow->joinButton()->mapTo(pViewport, QPoint(0, 0)), pRow->joinButton()->size());
    EXPECT_LE(button.right(), pViewport->rect().right());
    auto* pLeave = window.statusView()->leaveButton();
    EXPECT_LE(pLeave->mapTo(&window, QPoint(pLeave->width(), 0)).x(), window.width());
    ExpectNothingClipped(window);
    // The names are cut with an ellipsis; their tool tips keep them whole.
    const auto labels = pRow->findChildren<CElidingLabel*>();
    ASSERT_EQ(labels.size(), 2);
    for (const auto* pLabel : labels) {
        EXPECT_TRUE(pLabel->text().endsWith(QChar(0x2026))) << pLabel->text().toStdString();
        EXPECT_EQ(pLabel->toolTip(), pLabel->fullText());
    }
    EXPECT_TRUE(labels.front()->fullText() == strLong || labels.back()->fullText() == strLong);
    SaveScreenshot(window, QStringLiteral("window-long-names"));
}

TEST(StudentPreferencesLookTest, BothPagesShowEveryTextWhole) {
    CStudentPreferencesWindowController window;
    window.show();
    QCoreApplication::processEvents();
    ExpectNothingClipped(window);
    SaveScreenshot(window, QStringLiteral("preferences-startup"));
    window.toolbarItems()[1]->trigger();
    QCoreApplication::processEvents();
    ExpectNothingClipped(window);
    SaveScreenshot(window, QStringLiteral("preferences-about"));
}

}  // namespace
}  // namespace orlune
