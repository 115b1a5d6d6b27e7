#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "classrooms/ClassroomManagerWindowController.h"
#include "mainwindow/FakeMainWindowNeighbours.h"
#include "OrluneLogCapture.h"
#include "OrluneTempFolderTest.h"
#include "app/TeacherAppDelegate.h"
#include "mainwindow/TeacherMainWindowController.h"

using namespace orlune;

namespace {

// The application launched with its own windows but without a core, its
// online help on a test host and the pages it opens collected.
class TeacherHelpTest : public COrluneTempFolderTest {
protected:
    void Launch(const QString& strHost) {
        TeacherAppDelegate::CSettings settings;
        settings.hub.spPreferences = std::make_shared<CTeacherPreferences>(PathOf("prefs.plist"));
        settings.hub.spCenter = COrluneNotificationCenter::Create();
        settings.bFileLogging = false;
        settings.windows.bEnabled = true;
        // No classroom is stored: the first-classroom window is asked for and closed.
        settings.windows.makeAddClassroomWindow = [this] {
            return std::make_shared<test::FakeAddClassroomWindow>(m_log, nullptr);
        };
        settings.help.strHost = strHost;
        settings.help.languageCode = [this] { return m_strLanguage; };
        settings.help.openUrl = [this](const QUrl& url) { m_opened.push_back(url); };
        m_upDelegate = std::make_unique<TeacherAppDelegate>(std::move(settings));
        m_upDelegate->applicationDidFinishLaunching();
        ASSERT_NE(m_upDelegate->getMainWindowController(), nullptr);
    }
    void TearDown() override {
        m_upDelegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        COrluneTempFolderTest::TearDown();
    }

    QAction* HelpItem() { return m_upDelegate->getMainWindowController()->helpMenuItem(); }

    test::CallLog m_log;
    QString m_strLanguage;
    std::vector<QUrl> m_opened;
    std::unique_ptr<TeacherAppDelegate> m_upDelegate;
};

// The item sits in a Help menu of the main window's menu bar and stays on
// whatever the classroom does.
TEST_F(TeacherHelpTest, TheHelpMenuItemOpensThePageOfTheTeachersLanguage) {
    Launch(QStringLiteral("help.orlune.test"));
    ASSERT_NE(HelpItem(), nullptr);
    QMenuBar* pBar = m_upDelegate->getMainWindowController()->menuBar();
    bool bInHelpMenu = false;
    for (QAction* pMenuAction : pBar->actions()) {
        if (pMenuAction->menu() != nullptr && pMenuAction->text() == QStringLiteral("&Help"))
            bInHelpMenu = pMenuAction->menu()->actions().contains(HelpItem());
    }
    EXPECT_TRUE(bInHelpMenu);
    m_upDelegate->getMainWindowController()->validateMenus();
    EXPECT_TRUE(HelpItem()->isEnabled());

    struct CCase {
        const char* pszLanguage;
        const char* pszUrl;
    };
    for (const CCase& c : {CCase{"de", "https://help.orlune.test/edu/help/mac/de/index.html"},
                           CCase{"it", "https://help.orlune.test/edu/help/mac/en/index.html"},
                           CCase{"fr", "https://help.orlune.test/edu/help/mac/fr/index.html"}}) {
        SCOPED_TRACE(c.pszLanguage);
        m_strLanguage = QString::fromLatin1(c.pszLanguage);
        m_opened.clear();
        HelpItem()->trigger();
        EXPECT_EQ(m_opened, std::vector<QUrl>{QUrl(QString::fromLatin1(c.pszUrl))});
    }
}

// The classroom manager the main window opens leads to the same page: both
// take the application's one help setting.
TEST_F(TeacherHelpTest, TheClassroomManagerOpenedFromTheMainWindowSharesTheSetting) {
    Launch(QStringLiteral("help.orlune.test"));
    m_strLanguage = QStringLiteral("nl");
    m_upDelegate->getMainWindowController()->onMenuClassroomManager();
    auto spManager = std::dynamic_pointer_cast<ClassroomManagerWindowController>(
        m_upDelegate->getMainWindowController()->classroomManageWindowController());
    ASSERT_NE(spManager, nullptr);
    spManager->onHelp();
    HelpItem()->trigger();
    const QUrl page(QStringLiteral("https://help.orlune.test/edu/help/mac/nl/index.html"));
    EXPECT_EQ(m_opened, (std::vector<QUrl>{page, page}));
    spManager->close();
}

TEST_F(TeacherHelpTest, WithoutAHelpHostNothingOpensAndTheLogSaysWhy) {
    COrluneLogCapture capture;
    Launch(QString());
    HelpItem()->trigger();
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(capture.Count("ERROR", "TeacherAppDelegate showCustomHelp - no help host set"), 1u);
}

}  // namespace
