// The network browser in the main window's sidebar. Apart from the other
// browser tests because a shown main window starts Qt's own worker threads,
// which ThreadSanitizer cannot see into.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "browser/NetworkBrowserTestFixture.h"
#include "mainwindow/TeacherMainWindowBrowserHost.h"
#include "mainwindow/TeacherMainWindowController.h"

using namespace orlune;
using namespace orlune::test;

namespace {

TEST_F(NetworkBrowserTest, InTheMainWindowsSidebar) {
    auto spGrid = std::make_shared<FakeGrid>(m_log);
    spGrid->names = {QStringLiteral("Lab-02")};
    auto spHub = std::make_shared<BrowserHub>(m_log);
    spHub->strTeacherName = QStringLiteral("Teacher-Mac");
    m_spResolver->table = {{"Lab-09", 0x0901A8C0}};
    TeacherMainWindowController::CDependencies deps;
    deps.spCenter = m_spCenter;
    deps.spGrid = spGrid;
    deps.spBrowser = m_spBrowser;
    deps.spDisplayChooser = std::make_shared<FakeDisplayChooser>(m_log);
    deps.spAlertPresenter = m_spPresenter;
    auto upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
    upWindow->setClassroomActionsDelegate(spHub);
    upWindow->setClassroomManagerDelegate(spHub);
    upWindow->setCurrentClassroomId(QStringLiteral("room"));
    m_spBrowser->setHost(std::make_shared<TeacherMainWindowBrowserHost>(upWindow.get()));
    upWindow->show();
    upWindow->onAddStudents();
    ASSERT_TRUE(upWindow->isAddStudentsActive());
    EXPECT_TRUE(m_spBrowser->view()->isVisible());

    for (const char* szName : {"Lab-01", "lab-02", "teacher-mac", "Lab-03"})
        Found(QString::fromLatin1(szName));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-01", "Lab-03"}));
    // Students came: the window has the list filtered.
    spGrid->names.append(QStringLiteral("LAB-03"));
    upWindow->numberOfStudentstChanged(false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-01"}));

    // Closing the pane during a lookup: list emptied, panel hidden, answer dropped.
    m_spBrowser->showAddComputerView();
    m_spResolver->Hold();
    Search(QStringLiteral("Lab 09"));
    m_spBrowser->networkBrowserAttributedTextFieldAction();
    ASSERT_TRUE(m_spBrowser->isResolving());
    m_log.clear();
    upWindow->onAddStudents();
    EXPECT_FALSE(m_spBrowser->view()->isVisible());
    EXPECT_TRUE(Listed().empty());
    EXPECT_FALSE(m_spBrowser->isAddComputersViewShowing());
    EXPECT_FALSE(m_spBrowser->isResolving());
    m_spResolver->Release();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spBrowser->answersReceived() == 1; }));
    for (const std::string& call : m_log)
        EXPECT_EQ(call.rfind("add ", 0), std::string::npos) << call;

    // Open again: a typed name is added to the window's open classroom.
    upWindow->onAddStudents();
    m_log.clear();
    ASSERT_TRUE(AddTyped(QStringLiteral("Lab 09")));
    EXPECT_EQ(m_log, (CallLog{"add room Lab 09", "posted Lab 09 id-Lab 09", "save room"}));
    upWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window deleted the pane it adopted; the browser outlives it quietly.
    EXPECT_EQ(m_spBrowser->view(), nullptr);
    Found("Lab-05");
}

TEST_F(NetworkBrowserTest, TheNoteOnBrowsingShowsWholeAtEverySidebarWidth) {
    // The pane in a sidebar of its own, shown before the note comes (the
    // browsing state is reported once the sidebar opened) and then
    // narrowed and widened as the teacher drags the divider.
    QWidget sidebar;
    auto* pLayout = new QVBoxLayout(&sidebar);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_spBrowser->view());
    sidebar.resize(360, 600);
    sidebar.show();
    QLabel* pNote = m_spBrowser->noBrowsingLabel();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spBrowser->searchNetworkMachinesField()->isVisible(); }));
    m_spCenter->post(tn::kNetworkBrowsingState, nullptr, {{tn::kNetworkBrowsingAvailable, false}});
    for (const int nWidth : {360, 180, 240, 520}) {
        sidebar.resize(nWidth, 600);
        // Laid out: the note has the width of the pane less its margins and
        // the height its wrapped text needs there.
        const auto Fits = [&] {
            return pNote->isVisible() && pNote->width() > 0 &&
                   pNote->height() >= pNote->heightForWidth(pNote->width()) &&
                   pNote->parentWidget()->rect().contains(pNote->geometry());
        };
        EXPECT_TRUE(RunMainLoopUntil(Fits))
            << nWidth << " wide: the note is " << pNote->width() << " x " << pNote->height() << ", its text needs "
            << pNote->heightForWidth(pNote->width()) << " in a pane " << pNote->parentWidget()->height() << " high";
        // The search field above it keeps its own height.
        const QWidget* pField = m_spBrowser->searchNetworkMachinesField();
        EXPECT_GE(pField->height(), pField->sizeHint().height()) << nWidth;
    }
}

}  // namespace
