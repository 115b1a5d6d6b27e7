#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mainwindow/FakeMainWindowNeighbours.h"
#include "controls/OrluneModelessAlerts.h"
#include "OrlunePopUpButton.h"
#include "OrluneToolbar.h"
#include "OrluneToolbarItem.h"
#include "scripting/TeacherScriptController.h"
#include "scripting/TeacherScriptingCommands.h"
#include "app/TeacherImages.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "hub/TeacherNotifications.h"
#include "support/TeacherX11Pixels.h"
#include "OrluneQtTestLoop.h"

using namespace orlune;
using namespace orlune::test;

namespace {

namespace tn = teacher_notifications;

// A hub whose features run once switched on.
class SwitchingHub : public FakeHub {
public:
    using FakeHub::FakeHub;
    void setBlankScreenActive(bool b) override {
        FakeHub::setBlankScreenActive(b);
        bAttention = b;
    }
    void setDemoActive(bool b, int nOption, std::int64_t nIndex) override {
        FakeHub::setDemoActive(b, nOption, nIndex);
        bFullScreenDemo = b && nOption == 0;
        bWindowedDemo = b && nOption == 1;
    }
};

// The colour most of the pixels have that differ between the two pictures
// of one size, as it is in the second; none when they do not differ.
std::optional<QRgb> ChangedColour(const QImage& before, const QImage& after) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < std::min(before.height(), after.height()); ++y) {
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y))
                ++counts[after.pixel(x, y) & 0xFFFFFFu];
        }
    }
    if (counts.empty())
        return std::nullopt;
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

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

    // A started classroom with one connected student, selected.
    void Started() {
        Open();
        m_spGrid->nStudents = 1;
        m_spGrid->nConnected = 1;
        m_spGrid->nSelectedAll = m_spGrid->nSelectedConnected = 1;
        State(eStarted);
    }
    // The hub tells the windows that a feature started or stopped.
    void FeaturesChanged() { m_spCenter->post(tn::kFeaturesChanged, m_spHub.get()); }
    // Saves the picture when ORLUNE_SCREENSHOT_DIR names a folder, else in
    // the build folder.
    static void Keep(const QImage& image, const std::string& strName) {
        const char* pszShots = std::getenv("ORLUNE_SCREENSHOT_DIR");
        const std::filesystem::path folder = pszShots && *pszShots
                                                 ? std::filesystem::path(pszShots)
                                                 : std::filesystem::path(ORLUNE_SCREENSHOT_FOLDER) / "toolbar";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / (strName + ".png")).string())));
    }
    QImage Toolbar() { return m_upWindow->toolbar()->grab().toImage(); }

    CallLog m_log;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<SwitchingHub> m_spHub = std::make_shared<SwitchingHub>(m_log);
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

// The Demo button is drawn pressed while a demo runs, as the toolbar's
// toggle buttons are while their feature runs: the pressed face's colour
// covers about as much of it as of a pressed toggle, and none of it while
// it is off.
TEST_F(MainWindowX11Test, ARunningDemoDrawsTheDemoButtonPressed) {
    Started();
    QWidget* pDemo = m_upWindow->toolbarButton(ToolbarItemId::eDemo);
    QWidget* pAttention = m_upWindow->toolbarButton(ToolbarItemId::eAttention);
    ASSERT_TRUE(pDemo->isEnabled());
    ASSERT_TRUE(pAttention->isEnabled());
    const QImage demoOff = pDemo->grab().toImage();
    const QImage attentionOff = pAttention->grab().toImage();
    Keep(Toolbar(), "demo-stopped-toolbar");

    m_spHub->bFullScreenDemo = true;
    m_spHub->bAttention = true;
    FeaturesChanged();
    const QImage demoOn = pDemo->grab().toImage();
    const QImage attentionOn = pAttention->grab().toImage();
    Keep(Toolbar(), "demo-running-toolbar");
    Keep(demoOff, "demo-button-stopped");
    Keep(demoOn, "demo-button-running");

    const std::optional<QRgb> pressed = ChangedColour(attentionOff, attentionOn);
    ASSERT_TRUE(pressed) << "a pressed toggle looks as it does off";
    const double dToggleShare =
        static_cast<double>(CountPixels(attentionOn, *pressed)) / (attentionOn.width() * attentionOn.height());
    ASSERT_GT(dToggleShare, 0.2);
    EXPECT_NE(demoOn, demoOff) << "the running demo's button looks as it does stopped";
    const double dDemoShare = static_cast<double>(CountPixels(demoOn, *pressed)) / (demoOn.width() * demoOn.height());
    EXPECT_GT(dDemoShare, dToggleShare * 0.8) << std::hex << *pressed;
    // (a stray pixel of an icon's edge may share the colour)
    EXPECT_LT(CountPixels(demoOff, *pressed), demoOff.width() * demoOff.height() / 100) << std::hex << *pressed;
    EXPECT_LT(CountPixels(attentionOff, *pressed), attentionOff.width() * attentionOff.height() / 100)
        << std::hex << *pressed;

    // and it lets go once the demo stops
    m_spHub->bFullScreenDemo = false;
    FeaturesChanged();
    EXPECT_EQ(pDemo->grab().toImage(), demoOff);
}

// A script command starts attention: the button is drawn pressed and the
// Features menu ticks it; the teacher's next click stops it and lets the
// button go.
TEST_F(MainWindowX11Test, AScriptedStartPressesTheButtonAndAClickStopsIt) {
    Started();
    TeacherScriptController script;
    script.setClassroomActionsDelegate(m_spHub);
    script.setClassroomManagerDelegate(m_spHub);
    script.setMainWindowController(m_upWindow.get());
    auto* pAttention = qobject_cast<QToolButton*>(m_upWindow->toolbarButton(ToolbarItemId::eAttention));
    ASSERT_NE(pAttention, nullptr);
    const QImage off = pAttention->grab().toImage();

    EXPECT_EQ(TeacherScriptingCommands::performDefaultImplementation(&script, QStringLiteral("ATON"), std::nullopt),
              QVariant(true));
    EXPECT_TRUE(m_spHub->bAttention);
    EXPECT_TRUE(pAttention->isChecked());
    EXPECT_TRUE(m_upWindow->menuItem(MenuItemId::eAttention)->isChecked());
    EXPECT_NE(pAttention->grab().toImage(), off);
    Keep(Toolbar(), "attention-after-script-ATON-toolbar");
    // the window with its Features menu open
    QMenu* pFeatures = nullptr;
    for (QObject* pObject : m_upWindow->menuItem(MenuItemId::eAttention)->associatedObjects()) {
        if (auto* pMenu = qobject_cast<QMenu*>(pObject))
            pFeatures = pMenu;
    }
    ASSERT_NE(pFeatures, nullptr);
    QMenuBar* pBar = m_upWindow->menuBar();
    const QPoint menuAt = pBar->mapTo(m_upWindow.get(), pBar->actionGeometry(pFeatures->menuAction()).bottomLeft());
    pFeatures->popup(m_upWindow->mapToGlobal(menuAt));
    ASSERT_TRUE(RunMainLoopUntil([&] { return pFeatures->isVisible(); }));
    QImage window = m_upWindow->grab().toImage();
    {
        QPainter painter(&window);
        painter.drawPixmap(menuAt, pFeatures->grab());
    }
    Keep(window, "attention-after-script-ATON-window-with-features-menu");
    pFeatures->hide();

    QTest::mouseClick(pAttention, Qt::LeftButton);
    EXPECT_FALSE(m_spHub->bAttention);
    EXPECT_FALSE(pAttention->isChecked());
    EXPECT_FALSE(m_upWindow->menuItem(MenuItemId::eAttention)->isChecked());
    EXPECT_EQ(pAttention->grab().toImage(), off);
    Keep(Toolbar(), "attention-after-click-toolbar");
}

}  // namespace
