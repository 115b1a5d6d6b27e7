#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "controls/CMessageBoxAlertPresenter.h"
#include "controls/OrluneSplitView.h"
#include "controls/OrluneTextFieldCell.h"

using orlune::OrluneTextFieldCell;

TEST(TextFieldCellTest, ThePillHugsTheText) {
    struct PillCase {
        const char* szName;
        QRectF frame;
        QSizeF bounding;
        qreal dLine;
        QRectF pill;
    };
    for (const PillCase& pill : {
             // short one-line name in a two-line frame: 12 wider, centred, one line high at the top
             PillCase{"short", {10, 20, 100, 32}, {40, 16}, 16, {10 + 24, 20, 52, 16}},
             // exactly fitting with the padding, in a frame one line high: the pill keeps the text's height
             PillCase{"fits", {0, 0, 52, 16}, {40, 16}, 16, {0, 0, 52, 16}},
             // too wide: as wide as the frame
             PillCase{"wide", {0, 0, 100, 32}, {95, 16}, 16, {0, 0, 100, 16}},
             // a frame three lines high keeps the lines below the text clear
             PillCase{"tall frame", {0, 0, 100, 48}, {40, 16}, 16, {24, 0, 40 + 12, 32}},
             // wraps to two lines: as high as the frame
             PillCase{"two lines", {0, 0, 100, 32}, {90, 32}, 16, {0, 0, 100, 32}},
         }) {
        SCOPED_TRACE(pill.szName);
        EXPECT_EQ(OrluneTextFieldCell::PillRect(pill.frame, pill.bounding, pill.dLine), pill.pill);
    }
}

TEST(TextFieldCellTest, OutsideThePillIsTheParentOrTransparent) {
    for (const bool bParent : {false, true}) {
        QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        OrluneTextFieldCell cell;
        if (bParent)
            cell.setParentBackground(QColor(Qt::gray));
        cell.setBackgroundColor(Qt::blue);
        {
            QPainter painter(&image);
            cell.drawWithFrame(painter, QRectF(0, 0, 200, 40), QStringLiteral("i"), QFont());
        }
        // A corner is outside the pill; the middle of the top edge lies in it.
        EXPECT_EQ(image.pixelColor(1, 38), bParent ? QColor(Qt::gray) : QColor(Qt::transparent));
        EXPECT_EQ(image.pixelColor(100 - 4, 2), QColor(Qt::blue));
    }
}

TEST(SplitViewTest, TheDividerTakesNoRoomWhileHidden) {
    orlune::OrluneSplitView split(Qt::Horizontal);
    EXPECT_TRUE(split.shouldHideDivider());
    EXPECT_EQ(split.handleWidth(), 0);
    split.setShouldHideDivider(false);
    EXPECT_EQ(split.handleWidth(), QSplitter().handleWidth());
    EXPECT_GT(split.handleWidth(), 0);
    split.setShouldHideDivider(true);
    EXPECT_EQ(split.handleWidth(), 0);
}

// A yes-or-no question in the real message box: Return answers the first
// button ("Yes"), Escape the one named for it ("No").
TEST(MessageBoxAlertTest, ReturnAnswersTheFirstButtonAndEscapeTheNamedOne) {
    struct KeyCase {
        int nKey;
        int nEscape;
        int nAnswer;
    };
    for (const KeyCase& c :
         {KeyCase{Qt::Key_Return, 1, 0}, KeyCase{Qt::Key_Escape, 1, 1}, KeyCase{Qt::Key_Escape, 0, 0}}) {
        bool bPressed = false;
        // Pressed once the box runs; tried again on later turns until it shows.
        std::function<void()> press = [&] {
            QWidget* pBox = QApplication::activeModalWidget();
            if (pBox == nullptr) {
                QTimer::singleShot(10, press);
                return;
            }
            QKeyEvent down(QEvent::KeyPress, c.nKey, Qt::NoModifier);
            QKeyEvent up(QEvent::KeyRelease, c.nKey, Qt::NoModifier);
            QApplication::sendEvent(pBox, &down);
            QApplication::sendEvent(pBox, &up);
            bPressed = true;
        };
        QTimer::singleShot(0, press);
        orlune::CMessageBoxAlertPresenter presenter(nullptr);
        const int nAnswer = presenter.runQuestion(QStringLiteral("Replace the default classroom?"),
                                                  {QStringLiteral("Yes"), QStringLiteral("No")}, c.nEscape);
        EXPECT_TRUE(bPressed);
        EXPECT_EQ(nAnswer, c.nAnswer) << c.nKey << " " << c.nEscape;
    }
}
