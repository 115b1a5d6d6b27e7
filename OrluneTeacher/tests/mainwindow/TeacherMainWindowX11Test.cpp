#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <string>
#include <vector>

#include "mainwindow/FakeMainWindowNeighbours.h"
#include "controls/OrluneModelessAlerts.h"
#include "OrluneToolbarItem.h"
#include "app/TeacherImages.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "hub/TeacherNotifications.h"
#include "support/TeacherX11Pixels.h"

using namespace orlune;
using namespace orlune::test;

namespace {

namespace tn = teacher_notifications;

QRgb Colour(const QString& strImage) {
    return CTeacherImages::fillColour(strImage).rgb();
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

TEST_F(MainWindowX11Test, EachToolbarButtonShowsTheImageTheRulesChose) {
    struct ButtonCase {
        ToolbarItemId eItem;
        const char* szFamily;
    };
    const std::vector<ButtonCase> buttons = {
        {ToolbarItemId::eDemo, "demo"},          {ToolbarItemId::eShowcase, "showcase"},
        {ToolbarItemId::eLiveView, "live_view"}, {ToolbarItemId::eAttention, "blank_screen"},
        {ToolbarItemId::eLockWeb, "block_web"},  {ToolbarItemId::eDismissUsers, "dismiss"},
        {ToolbarItemId::eAddStudents, "add"},
    };
    // a stopped, closed classroom: every feature image is the inactive one
    State(eStopped);
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.szFamily);
        const QImage image = m_upWindow->toolbarButton(c.eItem)->grab().toImage();
        const QString strFamily = QString::fromLatin1(c.szFamily);
        EXPECT_GT(CountPixels(image, Colour(strFamily + "_inactive")), 300);
        EXPECT_EQ(CountPixels(image, Colour(strFamily + "_active")), 0);
    }
    // started, two connected, one of them selected: every one is active
    Open();
    m_spGrid->nStudents = 2;
    m_spGrid->nConnected = 2;
    m_spGrid->nSelectedAll = m_spGrid->nSelectedConnected = 1;
    State(eStarted);
    for (const ButtonCase& c : buttons) {
        SCOPED_TRACE(c.szFamily);
        const QImage image = m_upWindow->toolbarButton(c.eItem)->grab().toImage();
        const QString strFamily = QString::fromLatin1(c.szFamily);
        EXPECT_GT(CountPixels(image, Colour(strFamily + "_active")), 300);
        // the style's grey may touch a few pixels of the frame; the image is hundreds
        EXPECT_LT(CountPixels(image, Colour(strFamily + "_inactive")), 20);
    }
    EXPECT_GT(CountPixels(m_upWindow->toolbarButton(ToolbarItemId::eClassroomManager)->grab().toImage(),
                          Colour("classroom_manager_active")),
              300);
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
    // the bell shows at the strip's left
    EXPECT_GT(CountPixels(top, Colour("notification_bell")), 100);
}

}  // namespace
