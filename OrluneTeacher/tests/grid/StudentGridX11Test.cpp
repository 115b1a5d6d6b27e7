#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <string>

#include "grid/StudentCollectionController.h"
#include "grid/StudentItemController.h"
#include "hub/TeacherNotifications.h"
#include "support/TeacherX11Pixels.h"

using namespace orlune;
using orlune::test::CountPixels;

namespace {

namespace tn = teacher_notifications;

QImage Solid(QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(StudentGridX11Test, SelectionBorderAndPicturesAsPainted) {
    auto spCenter = COrluneNotificationCenter::Create();
    auto spGrid = StudentCollectionController::Create(spCenter);
    const QColor colours[] = {Qt::magenta, Qt::yellow, Qt::green};
    for (int i = 1; i <= 3; ++i) {
        const QString strId = QString::number(i);
        spCenter->post(tn::kStudentJoin, nullptr,
                       {{"StudentID", strId},
                        {"StudentName", "pc-" + strId},
                        {"StudentIsAddedByTeacher", false},
                        {"StudentIsConnected", true},
                        {tn::kStudentMCSId, i}});
        // The thumbnail's own shape: the picture fills the area exactly.
        spCenter->post(tn::kThumbnailReceived, nullptr,
                       {{tn::kStudentMCSId, i}, {tn::kStudentThumbnail, Solid(colours[i - 1], {416, 234})}});
    }
    OrluneCollectionView* pView = spGrid->thumbnailsColView();
    pView->resize(900, 400);
    pView->show();
    pView->setSelectionIndexes({1});
    pView->doItemsLayout();
    const QImage shot = pView->viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());

    const QRect thumb = StudentItemController::thumbnailRect(2);
    const QRgb border = qRgb(30, 144, 255);
    const auto grey = [&](int x, int y) { return qGray(shot.pixel(x, y)); };
    for (int nRow = 0; nRow < 3; ++nRow) {
        SCOPED_TRACE(nRow);
        const QRect cell = pView->visualRect(pView->model()->index(nRow, 0));
        const QRect picture = thumb.translated(cell.topLeft());
        // The picture fills its area but for the rounded corners (radius 4).
        const int nFilled = CountPixels(shot, picture, colours[nRow].rgb());
        EXPECT_LT(nFilled, picture.width() * picture.height());
        EXPECT_GT(nFilled, picture.width() * picture.height() - 4 * 16);
        EXPECT_NE(shot.pixel(picture.topLeft()), colours[nRow].rgb());
        EXPECT_NE(shot.pixel(picture.topRight()), colours[nRow].rgb());
        EXPECT_EQ(shot.pixel(picture.topLeft() + QPoint(4, 4)), colours[nRow].rgb());
        EXPECT_EQ(CountPixels(shot, picture.adjusted(4, 4, -4, -4), colours[nRow].rgb()),
                  (picture.width() - 8) * (picture.height() - 8));
        // Below the picture, behind the name: grey from 225 at the left to
        // 165 at the right, darker all the way.
        const int nStripY = picture.bottom() + 3;
        const int nLeft = grey(picture.left() + 1, nStripY);
        const int nMiddle = grey(picture.left() + picture.width() / 4, nStripY);
        const int nRight = grey(picture.right() - 1, nStripY);
        EXPECT_NEAR(nLeft, 225, 3);
        EXPECT_NEAR(nRight, 165, 3);
        EXPECT_NEAR(nMiddle, 210, 3);
        // A selected cell alone has the border round the picture and strip.
        const int nBorder = CountPixels(shot, cell, border);
        if (nRow == 1)
            EXPECT_GT(nBorder, 2 * (picture.width() + picture.height()));
        else
            EXPECT_EQ(nBorder, 0);
    }
    pView->hide();
    spGrid.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
