#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <string>
#include <vector>

#include "classrooms/ClassroomItemController.h"
#include "classrooms/ClassroomManagerWindowController.h"
#include "hub/FakeClassroomHub.h"
#include "OrluneCollectionView.h"
#include "app/TeacherImages.h"
#include "support/TeacherX11Pixels.h"

using namespace orlune;
using namespace orlune::test;

namespace {

bool NearWhite(QRgb pixel) {
    return qRed(pixel) > 0xE0 && qGreen(pixel) > 0xE0 && qBlue(pixel) > 0xE0;
}

// Which pixels of an area of the picture are near white, row by row.
std::vector<bool> WhiteMask(const QImage& image, const QRect& area) {
    std::vector<bool> mask;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            mask.push_back(NearWhite(image.pixel(x, y)));
    }
    return mask;
}

TEST(ClassroomManagerX11Test, ThreeCellsWithInitialsAndTheSelectedNameOnItsPill) {
    std::vector<std::string> log;
    auto spCenter = COrluneNotificationCenter::Create();
    auto spHub = std::make_shared<FakeClassroomHub>(log);
    spHub->Add("A", "Art");
    spHub->Add("M", "Maths");
    spHub->Add("S", "Science");
    spHub->strDefault = "A";
    ClassroomManagerWindowController::CDependencies deps;
    deps.spCenter = spCenter;
    deps.spAlertPresenter = std::make_shared<ButtonScriptedAlerts>();
    auto upWindow = std::make_unique<ClassroomManagerWindowController>(std::move(deps));
    upWindow->setClassroomManagerDelegate(spHub);
    upWindow->resize(900, 600);
    upWindow->showWindow(nullptr);
    OrluneCollectionView* pView = upWindow->classroomsColView();
    pView->setSelectionIndexes({1});
    pView->doItemsLayout();
    const QImage shot = pView->viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());

    // The selected name's pill: gray, not the desktop's highlight.
    const QRgb pill = qRgb(128, 128, 128);
    const QRgb picture = CTeacherImages::fillColour(QStringLiteral("classroom_item")).rgb();
    std::vector<std::vector<bool>> masks;
    for (int nRow = 0; nRow < 3; ++nRow) {
        SCOPED_TRACE(nRow);
        const QRect cell = pView->visualRect(pView->model()->index(nRow, 0));
        ASSERT_FALSE(cell.isEmpty());
        const QRect pictureArea = ClassroomItemController::pictureRect().translated(cell.topLeft());
        EXPECT_GT(CountPixels(shot, pictureArea, picture), pictureArea.width() * pictureArea.height() / 2);
        // the initials, white on the picture
        masks.push_back(WhiteMask(shot, pictureArea.adjusted(6, 6, -6, -6)));
        int nWhite = 0;
        for (bool b : masks.back())
            nWhite += b ? 1 : 0;
        EXPECT_GT(nWhite, 20);
        const QRect nameArea = ClassroomItemController::nameRect().translated(cell.topLeft());
        const int nPill = CountPixels(shot, nameArea, pill);
        if (nRow == 1)
            EXPECT_GT(nPill, 200);
        else
            EXPECT_EQ(nPill, 0);
    }
    // "Ar", "Ma" and "Sc" are three different drawings
    EXPECT_NE(masks[0], masks[1]);
    EXPECT_NE(masks[1], masks[2]);
    EXPECT_NE(masks[0], masks[2]);
    upWindow->hide();
    upWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
