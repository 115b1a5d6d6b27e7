#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMenu>
#include <QPixmap>
#include <QTest>

#include "FixedSplitViewDelegate.h"
#include "OrluneCollectionView.h"
#include "OrluneCollectionViewDelegate.h"
#include "OrlunePopUpButton.h"
#include "OrluneSnapToIntSliderCell.h"
#include "OrluneToolbar.h"
#include "OrluneToolbarItem.h"
#include "WindowPlacement.h"

using orlune::OrlunePopUpButton;
using orlune::OrluneSnapToIntSliderCell;

namespace {

QIcon Plain(Qt::GlobalColor colour) {
    QPixmap pixmap(8, 8);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Processes events until the condition holds or a generous watchdog ends.
bool WaitFor(const std::function<bool()>& condition) {
    QElapsedTimer watchdog;
    watchdog.start();
    while (!condition()) {
        if (watchdog.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class PopUpButtonTest : public ::testing::Test {
protected:
    PopUpButtonTest() {
        m_button.setMenu(&m_menu);
        m_menu.addAction(QStringLiteral("first"));
        // The menu would run its own event loop; close it as soon as it shows.
        QObject::connect(&m_menu, &QMenu::aboutToShow, &m_menu, [this] {
            ++m_nMenuShown;
            QMetaObject::invokeMethod(&m_menu, &QMenu::close, Qt::QueuedConnection);
        });
        QObject::connect(&m_button, &QAbstractButton::clicked, &m_button, [this] { ++m_nClicks; });
        m_button.setImage(m_image);
        m_button.setAlternateImage(m_alternate);
        m_button.setImageHover(m_hover);
        m_button.setAlternateImageHover(m_alternateHover);
        m_button.resize(40, 40);
        m_button.show();
    }

    void Enter() {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&m_button, &event);
    }
    void Leave() {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&m_button, &event);
    }
    qint64 Shown() const { return m_button.icon().cacheKey(); }

    QMenu m_menu;
    OrlunePopUpButton m_button;
    QIcon m_image = Plain(Qt::red);
    QIcon m_alternate = Plain(Qt::green);
    QIcon m_hover = Plain(Qt::blue);
    QIcon m_alternateHover = Plain(Qt::yellow);
    int m_nMenuShown = 0;
    int m_nClicks = 0;
};

TEST_F(PopUpButtonTest, AShortClickSendsTheActionOnly) {
    QTest::mousePress(&m_button, Qt::LeftButton);
    EXPECT_TRUE(m_button.isHoldPending());
    EXPECT_TRUE(m_button.isDown());
    QTest::mouseRelease(&m_button, Qt::LeftButton);
    EXPECT_EQ(m_nClicks, 1);
    EXPECT_FALSE(m_button.isHoldPending());
    EXPECT_FALSE(m_button.isDown());
    // A second hold proves no stray timer of the first press opens the menu.
    QTest::mousePress(&m_button, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return m_nMenuShown > 0; }));
    EXPECT_EQ(m_nMenuShown, 1);
}

TEST_F(PopUpButtonTest, HoldingOneSecondOpensTheMenuOnly) {
    QElapsedTimer held;
    held.start();
    QTest::mousePress(&m_button, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return m_nMenuShown > 0; }));
    EXPECT_GE(held.elapsed(), OrlunePopUpButton::kHoldMilliseconds - 50);
    QTest::mouseRelease(&m_button, Qt::LeftButton);
    EXPECT_EQ(m_nClicks, 0);
    EXPECT_EQ(m_nMenuShown, 1);
}

TEST_F(PopUpButtonTest, ADisabledButtonIgnoresPressAndHover) {
    m_button.setEnabled(false);
    QTest::mousePress(&m_button, Qt::LeftButton);
    EXPECT_FALSE(m_button.isHoldPending());
    QTest::mouseRelease(&m_button, Qt::LeftButton);
    Enter();
    EXPECT_EQ(Shown(), m_image.cacheKey());
    Leave();
    EXPECT_EQ(m_nClicks, 0);
    EXPECT_EQ(m_nMenuShown, 0);
}

TEST_F(PopUpButtonTest, HoverImagesFollowTheState) {
    EXPECT_EQ(Shown(), m_image.cacheKey());
    Enter();
    EXPECT_EQ(Shown(), m_hover.cacheKey());
    Leave();
    EXPECT_EQ(Shown(), m_image.cacheKey());

    m_button.setState(true);
    EXPECT_EQ(Shown(), m_alternate.cacheKey());
    EXPECT_TRUE(m_menu.actions().first()->isChecked());
    Enter();
    EXPECT_EQ(Shown(), m_alternateHover.cacheKey());
    Leave();
    EXPECT_EQ(Shown(), m_alternate.cacheKey());

    m_button.setState(false);
    EXPECT_EQ(Shown(), m_image.cacheKey());
    EXPECT_FALSE(m_menu.actions().first()->isChecked());
}

TEST(SnapToIntSliderTest, FractionsRoundHalvesAwayFromZero) {
    struct SnapCase {
        double dValue;
        int nShown;
    };
    OrluneSnapToIntSliderCell slider;
    slider.setRange(-10, 10);
    for (const SnapCase& snap : {SnapCase{2.5, 3}, SnapCase{2.49, 2}, SnapCase{-2.5, -3}, SnapCase{-2.49, -2},
                                 SnapCase{0.0, 0}, SnapCase{7.0, 7}}) {
        slider.setDoubleValue(snap.dValue);
        EXPECT_EQ(slider.value(), snap.nShown) << snap.dValue;
    }
    EXPECT_EQ(OrluneSnapToIntSliderCell::Snap(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(OrluneSnapToIntSliderCell::Snap(std::nan("")), 0);
}

TEST(ToolbarTest, ValidationReachesVisibleItemsOnly) {
    orlune::OrluneToolbar toolbar;
    orlune::OrluneToolbarItem shown(QStringLiteral("shown"));
    orlune::OrluneToolbarItem hidden(QStringLiteral("hidden"));
    orlune::OrluneToolbarItem ownerless(QStringLiteral("ownerless"));
    QAction plain(QStringLiteral("plain"));
    std::vector<QString> asked;
    const auto update = [&](orlune::OrluneToolbarItem& item) {
        asked.push_back(item.text());
        item.setEnabled(false);
    };
    shown.setUpdateCommandUI(update);
    hidden.setUpdateCommandUI(update);
    hidden.setVisible(false);
    toolbar.addAction(&shown);
    toolbar.addAction(&hidden);
    toolbar.addAction(&ownerless);
    toolbar.addAction(&plain);

    toolbar.validateVisibleItems();
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("shown")});
    EXPECT_FALSE(shown.isEnabled());
    EXPECT_TRUE(ownerless.isEnabled());
    EXPECT_TRUE(plain.isEnabled());
}

TEST(FixedSplitTest, TheFirstPaneKeepsItsSize) {
    for (auto eOrientation : {Qt::Horizontal, Qt::Vertical}) {
        orlune::FixedSplitViewDelegate split(eOrientation);
        QWidget first;
        QWidget second;
        split.setPanes(&first, &second);
        split.resize(400, 400);
        split.setSizes({120, 280});
        split.show();
        ASSERT_EQ(split.sizes(), (QList<int>{120, 280}));
        split.resize(600, 600);
        EXPECT_EQ(split.sizes(), (QList<int>{120, 480}));
        split.resize(300, 300);
        EXPECT_EQ(split.sizes(), (QList<int>{120, 180}));
        EXPECT_EQ(split.handleWidth(), 0);
        EXPECT_FALSE(split.handle(1)->isEnabled());
    }
}

struct RecordingCollectionDelegate : orlune::OrluneCollectionViewDelegate {
    void selectionIndexesChanged(orlune::OrluneCollectionView& view, const QList<int>& rows) override {
        (void)view;
        reports.push_back(rows);
    }
    void returnKeyPressed() override { ++nReturns; }
    std::vector<QList<int>> reports;
    int nReturns = 0;
};

QList<QVariantMap> ThreeCells() {
    return {QVariantMap{{"name", "a"}}, QVariantMap{{"name", "b"}}, QVariantMap{{"name", "c"}}};
}

TEST(CollectionViewTest, EachCellKnowsItsRow) {
    orlune::OrluneCollectionView view;
    view.setContent(ThreeCells());
    ASSERT_EQ(view.count(), 3);
    for (int nRow = 0; nRow < 3; ++nRow) {
        const QVariantMap info = view.info(nRow);
        EXPECT_EQ(info.value("name").toString(), QString(QChar('a' + nRow)));
        EXPECT_EQ(info.value("CollectionItemView").value<QPersistentModelIndex>().row(), nRow);
    }
}

TEST(CollectionViewTest, SelectionChangesReachTheDelegateEvenWhenEmpty) {
    orlune::OrluneCollectionView view;
    auto pDelegate = std::make_shared<RecordingCollectionDelegate>();
    view.setCollectionDelegate(pDelegate);
    view.setContent(ThreeCells());
    view.setSelectionIndexes({2, 0});
    view.setSelectionIndexes({});
    view.setSelectionIndexes({});
    view.setSelectionIndexes({1, 7});  // a row beyond the content is ignored
    EXPECT_EQ(pDelegate->reports, (std::vector<QList<int>>{{0, 2}, {}, {}, {1}}));
    // A selection made by the user (through the selection model) is reported too.
    view.selectionModel()->select(view.model()->index(0, 0), QItemSelectionModel::Select);
    EXPECT_EQ(pDelegate->reports.back(), (QList<int>{0, 1}));
}

TEST(CollectionViewTest, ReturnGoesToTheDelegateOnly) {
    orlune::OrluneCollectionView view;
    view.setContent(ThreeCells());
    QTest::keyClick(&view, Qt::Key_Return);  // no delegate: nothing happens

    struct SilentDelegate : orlune::OrluneCollectionViewDelegate {};
    view.setCollectionDelegate(std::make_shared<SilentDelegate>());
    QTest::keyClick(&view, Qt::Key_Return);

    auto pDelegate = std::make_shared<RecordingCollectionDelegate>();
    view.setCollectionDelegate(pDelegate);
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Enter);
    EXPECT_EQ(pDelegate->nReturns, 2);
    EXPECT_TRUE(pDelegate->reports.empty());
}

}  // namespace

// A main window's first placement on a small screen: the frame (title bar
// 30, borders 1) fits the available area, the window keeps its minimum.
TEST(FirstPlacementTest, TheFrameFitsTheAreaDownToTheMinimum) {
    const QMargins titled(1, 30, 1, 1);
    struct FitCase {
        const char* szName;
        QRect window;
        QMargins frame;
        QRect area;
        QSize minimum;
        QRect expected;
    };
    const FitCase cases[] = {
        {"the teacher on 1280x720", {0, 0, 1100, 720}, titled, {0, 0, 1280, 720}, {600, 400}, {1, 30, 1100, 689}},
        {"the student on 640x480", {0, 20, 360, 480}, titled, {0, 0, 640, 480}, {320, 360}, {1, 30, 360, 449}},
        {"room enough: unchanged", {100, 80, 360, 480}, titled, {0, 0, 1280, 800}, {320, 360}, {100, 80, 360, 480}},
        {"past the right edge: moved in",
         {1000, 80, 360, 480},
         titled,
         {0, 0, 1280, 800},
         {320, 360},
         {919, 80, 360, 480}},
        {"a panel at the top, a screen to the right",
         {1600, 0, 1100, 720},
         titled,
         {1600, 28, 1280, 692},
         {600, 400},
         {1601, 58, 1100, 661}},
        {"no frame known yet", {0, 0, 1100, 720}, QMargins(), {0, 0, 1280, 600}, {600, 400}, {0, 0, 1100, 600}},
        {"smaller than the minimum: the minimum, at the corner",
         {50, 50, 360, 480},
         titled,
         {0, 0, 300, 300},
         {320, 360},
         {1, 30, 320, 360}},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(orlune::FitFrameIntoArea(c.window, c.frame, c.area, c.minimum), c.expected) << c.szName;
}
