#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mainwindow/FakeMainWindowNeighbours.h"
#include "controls/OrluneModelessAlerts.h"
#include "OrluneToolbarItem.h"
#include "app/TeacherImages.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "hub/TeacherNotifications.h"
#include "support/TeacherX11Pixels.h"
#include "OrluneQtTestLoop.h"

using namespace orlune;
using namespace orlune::test;

namespace {

namespace tn = teacher_notifications;

class MainWindowX11Test : public testing::Test {
protected:
    void SetUp() override {
        TeacherMainWindowController::CDependencies deps;
        deps.spCenter = m_spCenter;
        deps.spGrid = m_spGrid;
        deps.spBrowser = std::make_shared<FakeBrowser>(m_log);
        deps.spDisplayChooser = std::make_shared<FakeDisplayChooser>(m_log);
        deps.spAlertPresenter = std::make_shared<ScriptedAlertPresenter>(m_log);
        deps.makeAddClassroomWindow = [this] { return std::make_shared<FakeAddClassroomWindow>(m_log, nullptr); };
        deps.showHelp = [this] { m_log.push_back("help"); };
        deps.quit = [this] { m_log.push_back("quit"); };
        m_upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
        m_upWindow->setClassroomActionsDelegate(m_spHub);
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        m_upWindow->show();
    }
    void TearDown() override {
        m_upWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void State(ClassroomState eState) {
        m_spCenter->post(tn::kClassroomStateChanged, nullptr, {{tn::kClassroomState, static_cast<unsigned>(eState)}});
    }
    void Open() {
        m_spCenter->post(tn::kOpenClassroom, nullptr, {{tn::kClassroomGUID, "C1"}, {tn::kClassroomName, "Maths"}});
    }

    CallLog m_log;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<FakeHub> m_spHub = std::make_shared<FakeHub>(m_log);
    std::shared_ptr<FakeGrid> m_spGrid = std::make_shared<FakeGrid>(m_log);
    std::unique_ptr<TeacherMainWindowController> m_upWindow;
};

TEST_F(MainWindowX11Test, DisabledToolbarButtonsLookDisabled) {
    const std::vector<ToolbarItemId> features = {
        ToolbarItemId::eDemo,    ToolbarItemId::eShowcase,     ToolbarItemId::eLiveView,    ToolbarItemId::eAttention,
        ToolbarItemId::eLockWeb, ToolbarItemId::eDismissUsers, ToolbarItemId::eAddStudents,
    };
    // a stopped, closed classroom: every feature button is grey
    State(eStopped);
    for (ToolbarItemId eItem : features) {
        SCOPED_TRACE(static_cast<int>(eItem));
        QWidget* pButton = m_upWindow->toolbarButton(eItem);
        EXPECT_FALSE(pButton->isEnabled());
        EXPECT_LT(CountColourfulPixels(pButton->grab().toImage()), 5);
    }
    // started, two connected, one of them selected: every one shows its colours
    Open();
    m_spGrid->nStudents = 2;
    m_spGrid->nConnected = 2;
    m_spGrid->nSelectedAll = m_spGrid->nSelectedConnected = 1;
    State(eStarted);
    for (ToolbarItemId eItem : features) {
        SCOPED_TRACE(static_cast<int>(eItem));
        QWidget* pButton = m_upWindow->toolbarButton(eItem);
        EXPECT_TRUE(pButton->isEnabled());
        EXPECT_GT(CountColourfulPixels(pButton->grab().toImage()), 20);
    }
    EXPECT_GT(CountColourfulPixels(m_upWindow->toolbarButton(ToolbarItemId::eClassroomManager)->grab().toImage()), 20);
}

TEST_F(MainWindowX11Test, EveryToolbarLabelSitsOnOneLine) {
    State(eStopped);
    // labels under their icons: with an icon of one size above every label
    // and buttons of one height, the labels share a line
    std::set<int> heights;
    std::set<int> tops;
    for (ToolbarItemId eItem :
         {ToolbarItemId::eStartClass, ToolbarItemId::eDemo, ToolbarItemId::eShowcase, ToolbarItemId::eControl,
          ToolbarItemId::eLiveView, ToolbarItemId::eAttention, ToolbarItemId::eLockWeb, ToolbarItemId::eDismissUsers,
          ToolbarItemId::eStop, ToolbarItemId::eClassroomManager, ToolbarItemId::eAddStudents}) {
        SCOPED_TRACE(static_cast<int>(eItem));
        auto* pButton = qobject_cast<QToolButton*>(m_upWindow->toolbarButton(eItem));
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(pButton->icon().isNull());
        EXPECT_EQ(pButton->iconSize(), QSize(CTeacherImages::kSize, CTeacherImages::kSize));
        EXPECT_FALSE(pButton->icon().pixmap(pButton->iconSize(), QIcon::Disabled).isNull());
        heights.insert(pButton->height());
        tops.insert(pButton->mapTo(m_upWindow.get(), QPoint(0, 0)).y());
    }
    EXPECT_EQ(heights.size(), 1u);
    EXPECT_EQ(tops.size(), 1u);
}

TEST_F(MainWindowX11Test, TheStandardShortcutsReachTheirMenuItems) {
    m_upWindow->activateWindow();
    ASSERT_TRUE(RunMainLoopUntil([&] { return QApplication::activeWindow() == m_upWindow.get(); }));
    struct ShortcutCase {
        QKeyCombination key;
        const char* szCall;
    };
    for (const ShortcutCase& c :
         {ShortcutCase{Qt::ControlModifier | Qt::Key_Q, "quit"}, ShortcutCase{QKeyCombination(Qt::Key_F1), "help"},
          ShortcutCase{Qt::ControlModifier | Qt::Key_N, "newClassroom.runModal"}}) {
        SCOPED_TRACE(c.szCall);
        m_log.clear();
        QTest::keyClick(m_upWindow.get(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(m_log, CallLog{c.szCall});
    }
}

TEST_F(MainWindowX11Test, TheAlertStripLiesAtopTheContent) {
    Open();
    m_spCenter->post(tn::kOpenClassroomDone, nullptr);
    const auto spAlert = m_upWindow->modelessAlert();
    ASSERT_TRUE(spAlert);
    QWidget* pStrip = spAlert->view();
    QWidget* pContent = m_upWindow->contentView();
    EXPECT_EQ(pStrip->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(pStrip->width(), pContent->width());

    // in the content's picture the strip's colour covers the top rows,
    // and below the strip it is gone
    const QImage content = pContent->grab().toImage();
    const QRgb strip = pStrip->palette().color(QPalette::Window).rgb();
    const QImage top = content.copy(0, 0, content.width(), pStrip->height());
    EXPECT_GT(CountPixels(top, strip), top.width() * top.height() / 2);
    const QImage below = content.copy(0, pStrip->height() + 2, content.width(), 40);
    EXPECT_EQ(CountPixels(below, strip), 0);
    // the bell shows at the strip's left: a picture, not the strip's colour
    const QRect bell =
        QRect(pStrip->pos() + spAlert->imageView()->mapTo(pStrip, QPoint(0, 0)), spAlert->imageView()->size())
            .intersected(top.rect());
    ASSERT_GT(bell.width() * bell.height(), 100)
        << bell.x() << "," << bell.y() << " " << bell.width() << "x" << bell.height();
    EXPECT_LT(CountPixels(top, bell, strip), bell.width() * bell.height() * 3 / 4);
}

}  // namespace
