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
    const QRgb border = StudentItemController::selectionColour().rgb();
    for (int nRow = 0; nRow < 3; ++nRow) {
        SCOPED_TRACE(nRow);
        const QRect cell = pView->visualRect(pView->model()->index(nRow, 0));
        const QRect picture = thumb.translated(cell.topLeft());
        EXPECT_EQ(CountPixels(shot, picture, colours[nRow].rgb()), picture.width() * picture.height());
        const int nBorder = CountPixels(shot, picture.adjusted(-4, -4, 4, 4), border);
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
