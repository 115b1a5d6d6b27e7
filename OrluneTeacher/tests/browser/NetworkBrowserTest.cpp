#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/NetworkBrowserAttributedTextField.h"
#include "browser/NetworkBrowserTestFixture.h"
#include "browser/NetworkBrowserViewController.h"
#include "browser/NetworkMachineDragPayload.h"
#include "OrluneCollectionView.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"
#include "logging/OrluneSystemLog.h"
#include "grid/StudentCollectionController.h"
#include "app/TeacherLocalizedText.h"
#include "hub/TeacherNotifications.h"

using namespace orlune;
using namespace orlune::test;
using namespace std::chrono_literals;

namespace {

// ---- the list ----------------------------------------------------------------

TEST_F(NetworkBrowserTest, AComputerSeenTwiceStaysUntilBothReportsAreLost) {
    Found("Lab-01");
    Found("Lab-02");
    Found("Lab-01");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-01", "Lab-02"}));
    EXPECT_EQ(Counter("Lab-01"), 2u);
    Lost("Lab-01");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-01", "Lab-02"}));
    EXPECT_EQ(Counter("Lab-01"), 1u);
    Lost("Lab-01");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-02"}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Lab-02"}));
    // Unknown names and names in another case change nothing.
    Lost("Lab-09");
    Lost("LAB-02");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-02"}));
    EXPECT_EQ(Counter("Lab-02"), 1u);
}

TEST_F(NetworkBrowserTest, ThePaneSaysWhenNoNetworkBrowsingIsAvailable) {
    QLabel* pLabel = m_spBrowser->noBrowsingLabel();
    ASSERT_NE(pLabel, nullptr);
    EXPECT_TRUE(pLabel->isHidden());
    m_spCenter->post(tn::kNetworkBrowsingState, nullptr, {{tn::kNetworkBrowsingAvailable, false}});
    EXPECT_FALSE(pLabel->isHidden());
    EXPECT_EQ(pLabel->text(),
              QStringLiteral("Computers nearby cannot be listed here: type a computer's name to add it."));
    // browsing that starts later (a daemon started meanwhile) lists again
    m_spCenter->post(tn::kNetworkBrowsingState, nullptr, {{tn::kNetworkBrowsingAvailable, true}});
    EXPECT_TRUE(pLabel->isHidden());
}

TEST_F(NetworkBrowserTest, StudentsAndTheTeachersComputerAreNotListed) {
    m_spHost->studentNames = {QStringLiteral("Lab-01")};
    m_spHost->strTeacher = QStringLiteral("Teacher-Mac");
    const struct {
        const char* szFound;
        bool bListed;
    } cases[] = {{"Lab-01", false},      {"lab-01", false}, {"LAB-01", false},
                 {"teacher-mac", false}, {"Lab-011", true}, {"Lab-02", true}};
    for (const auto& c : cases) {
        Found(QString::fromLatin1(c.szFound));
        EXPECT_EQ(Counter(QString::fromLatin1(c.szFound)) == 1, c.bListed) << c.szFound;
    }
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-011", "Lab-02"}));
}

TEST_F(NetworkBrowserTest, FilterOutRemovesNewStudentsWithoutRegardToCase) {
    Found("Lab-01");
    Found("Lab-02");
    Found("Lab-03");
    m_spHost->studentNames = {QStringLiteral("lab-02")};
    m_spHost->strTeacher = QStringLiteral("LAB-03");
    m_spBrowser->filterOut();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-01"}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Lab-01"}));
}

TEST_F(NetworkBrowserTest, TheSearchIgnoresCaseAndAccentsAndNeverShortensTheList) {
    for (const char* szName : {"Élodie-PC", "MARC", "zoë", "Ångström"})
        Found(QString::fromUtf8(szName));
    const struct {
        const char* szSearch;
        std::vector<std::string> shown;
    } cases[] = {
        {"elo", {"Élodie-PC"}},  {"ÉLO", {"Élodie-PC"}}, {"e", {"Élodie-PC", "zoë"}}, {"ZOE", {"zoë"}},
        {"angst", {"Ångström"}}, {"arc", {"MARC"}},      {"-pc", {"Élodie-PC"}},
    };
    for (const auto& c : cases) {
        Search(QString::fromUtf8(c.szSearch));
        EXPECT_EQ(Shown(), c.shown) << c.szSearch;
        EXPECT_EQ(LinkState(), NetworkBrowserAttributedTextField::eEnabled) << c.szSearch;
    }
    EXPECT_EQ(Listed().size(), 4u);
    Search(QString());
    EXPECT_EQ(Shown().size(), 4u);
    EXPECT_EQ(LinkState(), NetworkBrowserAttributedTextField::eDisabled);
}

// ---- the add-computer panel ---------------------------------------------------

TEST_F(NetworkBrowserTest, NoMatchShowsTheAddComputerPanelTwoSecondsLater) {
    Found("Lab-01");
    EXPECT_FALSE(m_spBrowser->isAddComputersViewShowing());
    EXPECT_LT(m_spBrowser->bottomConstraint(), 0);
    QElapsedTimer timer;
    timer.start();
    Search(QStringLiteral("zz"));
    EXPECT_TRUE(m_spBrowser->isShowAddComputerViewScheduled());
    EXPECT_FALSE(m_spBrowser->isAddComputersViewShowing());
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spBrowser->isAddComputersViewShowing(); }));
    EXPECT_GE(timer.elapsed(), 1990);
    // It slides in: the constraint reaches 0.
    EXPECT_TRUE(RunMainLoopUntil([&] { return m_spBrowser->bottomConstraint() == 0; }));
    // Typing further keeps it.
    Search(QStringLiteral("zzz"));
    EXPECT_FALSE(m_spBrowser->isShowAddComputerViewScheduled());
    EXPECT_TRUE(m_spBrowser->isAddComputersViewShowing());
}

TEST_F(NetworkBrowserTest, AMatchWithinTheTwoSecondsPreventsThePanel) {
    Found("Lab-01");
    Search(QStringLiteral("x"));
    EXPECT_TRUE(m_spBrowser->isShowAddComputerViewScheduled());
    Search(QStringLiteral("lab"));
    EXPECT_FALSE(m_spBrowser->isShowAddComputerViewScheduled());
    ASSERT_TRUE(Drain(2500));
    EXPECT_FALSE(m_spBrowser->isAddComputersViewShowing());
}

TEST_F(NetworkBrowserTest, ClearingTheSearchListsAllAndKeepsAShownPanel) {
    Found("Lab-01");
    Found("Lab-02");
    Search(QStringLiteral("nothing"));
    m_spBrowser->showAddComputerView();
    Search(QString());
    EXPECT_TRUE(m_spBrowser->isAddComputersViewShowing());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Lab-01", "Lab-02"}));
    EXPECT_EQ(LinkState(), NetworkBrowserAttributedTextField::eDisabled);
    // A match cancels only a scheduled showing, not a shown panel.
    Search(QStringLiteral("lab"));
    EXPECT_TRUE(m_spBrowser->isAddComputersViewShowing());
    // Hiding the pane hides the panel.
    m_spBrowser->setHidden(true);
    EXPECT_TRUE(m_spBrowser->isHidden());
    EXPECT_FALSE(m_spBrowser->isAddComputersViewShowing());
    EXPECT_LT(m_spBrowser->bottomConstraint(), 0);
}

TEST_F(NetworkBrowserTest, TheMainWindowHidingItsSidebarHidesThePanel) {
    QWidget sidebar;
    sidebar.resize(300, 400);
    m_spBrowser->view()->setParent(&sidebar);
    sidebar.show();
    m_spBrowser->showAddComputerView();
    ASSERT_TRUE(m_spBrowser->isAddComputersViewShowing());
    sidebar.hide();
    EXPECT_FALSE(m_spBrowser->isAddComputersViewShowing());
    m_spBrowser->view()->setParent(nullptr);
}

// ---- the link ---------------------------------------------------------------

TEST_F(NetworkBrowserTest, TheLinkActsOnlyOnAPressAndReleaseInsideItsLinkPart) {
    NetworkBrowserAttributedTextField* pLink = m_spBrowser->textFieldAddComputer();
    pLink->resize(300, 60);
    pLink->intrinsicContentSize();
    const QRectF link = pLink->clickableFrame();
    ASSERT_FALSE(link.isEmpty());
    EXPECT_TRUE(pLink->text().contains(NetworkBrowserAttributedTextField::linkColour(1).name()));
    auto Click = [&](QPointF at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, pLink->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(pLink, &press);
        const unsigned nPressed = pLink->state();
        QMouseEvent release(QEvent::MouseButtonRelease, at, pLink->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(pLink, &release);
        return nPressed;
    };
    // Disabled (nothing typed): no press.
    EXPECT_EQ(Click(link.center()), NetworkBrowserAttributedTextField::eDisabled);
    Search(QStringLiteral("unknown"));
    EXPECT_TRUE(pLink->text().contains(NetworkBrowserAttributedTextField::linkColour(0).name()));
    // Outside the link part: no press, no lookup.
    EXPECT_EQ(Click(QPointF(link.right() + 5, link.bottom() + 20)), NetworkBrowserAttributedTextField::eEnabled);
    EXPECT_FALSE(m_spBrowser->isResolving());
    m_spResolver->Hold();
    EXPECT_EQ(Click(link.center()), NetworkBrowserAttributedTextField::ePressed);
    EXPECT_TRUE(m_spBrowser->isResolving());
    EXPECT_EQ(pLink->state(), NetworkBrowserAttributedTextField::eDisabled);
    m_spResolver->Release();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spBrowser->answersReceived() == 1; }));
    EXPECT_EQ(pLink->state(), NetworkBrowserAttributedTextField::eEnabled);
}

// ---- adding a computer by name -------------------------------------------------

TEST_F(NetworkBrowserTest, NameCleaning) {
    const struct {
        const char* szTyped;
        const char* szName;
    } cases[] = {{"a b#", "a-b"},      {"a  b", "a-b"},        {"---", "--"},     {"#$%", ""},
                 {"Lab 07", "Lab-07"}, {"zoë's pc", "zos-pc"}, {"a   b", "a--b"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Str(NetworkBrowserViewController::localNetworkName(QString::fromUtf8(c.szTyped))), c.szName)
            << c.szTyped;
}

TEST_F(NetworkBrowserTest, AnUnknownNameIsTriedCleanedThenWithLocalThenAlerted) {
    ASSERT_TRUE(AddTyped(QStringLiteral("a b#")));
    EXPECT_EQ(m_spResolver->Asked(), (std::vector<std::string>{"a-b", "a-b.local"}));
    ASSERT_EQ(m_spPresenter->messages.size(), 1u);
    EXPECT_EQ(m_spPresenter->messages[0],
              CTeacherLocalizedText::text("ID_TEXT_ALERT_COMPUTER_NOT_FOUND").arg(QStringLiteral("a b#")));
    EXPECT_TRUE(m_spPresenter->messages[0].contains(QStringLiteral("a b#")));
    EXPECT_EQ(m_log, (CallLog{"alert 1"}));
}

TEST_F(NetworkBrowserTest, ANameOfNothingButOddCharactersIsNotLookedUpAndAlerted) {
    ASSERT_TRUE(AddTyped(QStringLiteral("#$%")));
    EXPECT_TRUE(m_spResolver->Asked().empty());
    ASSERT_EQ(m_spPresenter->messages.size(), 1u);
    EXPECT_TRUE(m_spPresenter->messages[0].contains(QStringLiteral("#$%")));
}

TEST_F(NetworkBrowserTest, AResolvedNameBecomesAMemberPostedAndSaved) {
    const struct {
        const char* szTyped;
        std::map<std::string, std::uint32_t> table;
        std::vector<std::string> asked;
    } cases[] = {
        {"Lab 07", {{"Lab-07", 0x0701A8C0}}, {"Lab-07"}},
        {"Lab 08", {{"Lab-08.local", 0x0701A8C0}}, {"Lab-08", "Lab-08.local"}},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_spResolver = std::make_shared<FakeResolver>();
        m_spResolver->table = c.table;
        TearDown();
        SetUp();
        const QString strTyped = QString::fromLatin1(c.szTyped);
        ASSERT_TRUE(AddTyped(strTyped));
        EXPECT_EQ(m_spResolver->Asked(), c.asked);
        const std::string strTypedUtf8 = Str(strTyped);
        EXPECT_EQ(m_log,
                  (CallLog{"add room " + strTypedUtf8, "posted " + strTypedUtf8 + " id-" + strTypedUtf8, "save room"}));
        const QVariantMap& student = m_spHub->added;
        EXPECT_EQ(student.value("StudentName").toString(), strTyped);
        EXPECT_EQ(student.value("StudentIP").toULongLong(), 0x0701A8C0u);
        EXPECT_EQ(student.value("StudentMAC").toULongLong(), 0u);
        EXPECT_EQ(student.value("StudentMCSId").toInt(), 0);
        EXPECT_TRUE(student.value("StudentIsAddedByTeacher").toBool());
        EXPECT_FALSE(student.value("StudentIsConnected").toBool());
        EXPECT_TRUE(m_spPresenter->messages.empty());
    }
}

// A typed IPv4 address is that computer's address: cleaned as a name it
// would lose its dots ("127009", looked up as 0.1.240.33).
TEST_F(NetworkBrowserTest, ATypedAddressIsTakenAsItIsWithoutALookup) {
    const struct {
        const char* szTyped;
        std::uint32_t nStored;  // network order, as the hub keeps it
    } cases[] = {
        {"127.0.0.9", 0x0900007Fu},
        {"127.0.0.10", 0x0A00007Fu},
        {" 10.55.0.12 ", 0x0C00370Au},
        {"192.168.1.7", 0x0701A8C0u},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_spResolver = std::make_shared<FakeResolver>();
        TearDown();
        SetUp();
        const QString strTyped = QString::fromLatin1(c.szTyped);
        ASSERT_TRUE(AddTyped(strTyped)) << c.szTyped;
        EXPECT_TRUE(m_spResolver->Asked().empty()) << c.szTyped;
        EXPECT_EQ(m_spHub->added.value("StudentIP").toULongLong(), c.nStored) << c.szTyped;
        EXPECT_TRUE(m_spPresenter->messages.empty()) << c.szTyped;
    }
    // Text that only looks like one is a name, looked up as before.
    m_spResolver = std::make_shared<FakeResolver>();
    TearDown();
    SetUp();
    ASSERT_TRUE(AddTyped(QStringLiteral("127.0.0.256")));
    EXPECT_EQ(m_spResolver->Asked(), (std::vector<std::string>{"12700256", "12700256.local"}));
}

TEST_F(NetworkBrowserTest, ARefusedAddPostsAndSavesNothing) {
    m_spResolver->table = {{"Lab-07", 0x0701A8C0}};
    m_spHub->refused = {QStringLiteral("Lab 07")};
    ASSERT_TRUE(AddTyped(QStringLiteral("Lab 07")));
    EXPECT_EQ(m_log, (CallLog{"add room Lab 07"}));
}

TEST_F(NetworkBrowserTest, AStudentsOwnNameDoesNothing) {
    std::vector<std::string> lines;
    SetSystemLogSinkForTesting([&](const std::string& s) { lines.push_back(s); });
    m_spHost->studentNames = {QStringLiteral("Lab-07"), QStringLiteral("Lab-08")};
    m_spResolver->table = {{"lab-07", 1}};
    Search(QStringLiteral("LAB-07"));
    m_spBrowser->networkBrowserAttributedTextFieldAction();
    SetSystemLogSinkForTesting({});
    EXPECT_EQ(lines, (std::vector<std::string>{"student names: (Lab-07, Lab-08)", "student is already in class"}));
    EXPECT_FALSE(m_spBrowser->isResolving());
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(m_spResolver->Asked().empty());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(NetworkBrowserTest, EventsAreHandledWhileTheLookupTakesItsTime) {
    m_spResolver->table = {{"Lab-07", 0x0701A8C0}};
    m_spResolver->Hold();
    Search(QStringLiteral("Lab 07"));
    m_spBrowser->networkBrowserAttributedTextFieldAction();
    EXPECT_TRUE(m_spBrowser->isResolving());
    EXPECT_EQ(LinkState(), NetworkBrowserAttributedTextField::eDisabled);
    // A second click while the first lookup runs starts nothing.
    m_spBrowser->networkBrowserAttributedTextFieldAction();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spResolver->Asked().size() == 1; }));
    Found("Lab-01");
    Found("Lab-02");
    Lost("Lab-02");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-01"}));
    Search(QStringLiteral("Lab 07x"));
    EXPECT_EQ(LinkState(), NetworkBrowserAttributedTextField::eDisabled);
    EXPECT_TRUE(m_log.empty());
    m_spResolver->Release();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spBrowser->answersReceived() == 1; }));
    EXPECT_FALSE(m_spBrowser->isResolving());
    EXPECT_EQ(LinkState(), NetworkBrowserAttributedTextField::eEnabled);
    // The name as typed when the link was clicked.
    EXPECT_EQ(m_log, (CallLog{"add room Lab 07", "posted Lab 07 id-Lab 07", "save room"}));
    EXPECT_EQ(m_spResolver->Asked(), (std::vector<std::string>{"Lab-07"}));
}

TEST_F(NetworkBrowserTest, AnAnswerAfterThePaneClosedIsDropped) {
    m_spResolver->table = {{"Lab-07", 0x0701A8C0}};
    for (int nClose = 0; nClose < 2; ++nClose) {
        m_spResolver->Hold();
        Search(QStringLiteral("Lab 07"));
        const unsigned nAnswers = m_spBrowser->answersReceived();
        m_spBrowser->networkBrowserAttributedTextFieldAction();
        ASSERT_TRUE(m_spBrowser->isResolving());
        // The main window empties the list when it hides the pane; setHidden
        // is the pane's own way.
        if (nClose == 0)
            m_spBrowser->clear();
        else
            m_spBrowser->setHidden(true);
        EXPECT_FALSE(m_spBrowser->isResolving());
        m_spResolver->Release();
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_spBrowser->answersReceived() == nAnswers + 1; }));
        EXPECT_TRUE(m_log.empty());
        EXPECT_TRUE(m_spPresenter->messages.empty());
    }
}

TEST_F(NetworkBrowserTest, AnAnswerForAClassroomNoLongerOpenAddsNothing) {
    m_spResolver->table = {{"Lab-07", 0x0701A8C0}};
    m_spResolver->Hold();
    Search(QStringLiteral("Lab 07"));
    m_spBrowser->networkBrowserAttributedTextFieldAction();
    m_spHost->strClassroom = QStringLiteral("other");
    m_spResolver->Release();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spBrowser->answersReceived() == 1; }));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(NetworkBrowserTest, ReleasingTheBrowserDuringALookupWaitsForItQuietly) {
    m_spResolver->table = {{"Lab-07", 0x0701A8C0}};
    m_spResolver->Hold();
    Search(QStringLiteral("Lab 07"));
    m_spBrowser->networkBrowserAttributedTextFieldAction();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_spResolver->Asked().size() == 1; }));
    auto spResolver = m_spResolver;
    COrluneMainQueue::Post([] {});
    std::thread releaser([spResolver] { spResolver->Release(); });
    m_spBrowser.reset();
    releaser.join();
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(m_log.empty());
}

// ---- dragging to the grid ------------------------------------------------------

class DragGridHost : public IStudentGridHost {
public:
    explicit DragGridHost(std::shared_ptr<BrowserHub> spHub) : m_spHub(std::move(spHub)) {}
    int getStudentThumbnailZoomLevel() override { return 2; }
    void updateThumbnailImageSize(const QSizeF&) override {}
    void numberOfStudentstChanged(bool) override {}
    void numberOfSelectedStudentsChanged(unsigned) override {}
    bool canDisplayZoomWindow() override { return false; }
    bool canEditClassroomStudents() override { return true; }
    QWidget* getMainWindow() override { return nullptr; }
    std::shared_ptr<TeacherClassroomActionsDelegate> getClassroomActionsDelegate() override { return m_spHub; }
    std::shared_ptr<TeacherClassroomManagerDelegate> getClassroomManagerDelegate() override { return m_spHub; }
    QString getCurrentClassroomId() override { return QStringLiteral("room"); }
    void validateVisibleItems() override {}

private:
    std::shared_ptr<BrowserHub> m_spHub;
};

TEST_F(NetworkBrowserTest, TwoSelectedComputersDraggedOntoTheGridLeaveTheList) {
    auto spGrid = StudentCollectionController::Create(m_spCenter);
    spGrid->setHost(std::make_shared<DragGridHost>(m_spHub));
    m_spHost->spGrid = spGrid;
    for (const char* szName : {"Lab-01", "Lab-02", "Lab-03"})
        Found(QString::fromLatin1(szName));
    OrluneCollectionView* pList = m_spBrowser->networkBrowserCollectionView();
    pList->setSelectionIndexes({2, 0});
    EXPECT_TRUE(m_spBrowser->canDragItemsAtIndexes(*pList, {0, 2}));
    // The row argument is not used: the whole selection goes, in list order.
    std::unique_ptr<QMimeData> upData = m_spBrowser->pasteboardWriterForItemAtIndex(*pList, 1);
    ASSERT_TRUE(upData);
    EXPECT_TRUE(pList->selectionIndexes().isEmpty());
    const QByteArray payload = upData->data(QString::fromLatin1(NetworkMachineDragPayload::kMimeType));
    const auto decoded = NetworkMachineDragPayload::decode(payload);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->machines.size(), 2);
    EXPECT_EQ(decoded->machines[0].toMap().value(tn::kMachineHostName).toString(), QStringLiteral("Lab-01"));
    EXPECT_EQ(decoded->machines[1].toMap().value(tn::kMachineHostName).toString(), QStringLiteral("Lab-03"));
    // A later call of the same drag finds the selection empty.
    auto upLater = m_spBrowser->pasteboardWriterForItemAtIndex(*pList, 2);
    ASSERT_TRUE(upLater);
    EXPECT_EQ(NetworkMachineDragPayload::decode(upLater->data(NetworkMachineDragPayload::kMimeType))->nItems, 0);

    ASSERT_TRUE(spGrid->acceptDrop(payload));
    EXPECT_EQ(spGrid->getStudentNames(), (QStringList{"Lab-01", "Lab-03"}));
    // The main window calls filterOut after students came.
    m_spBrowser->filterOut();
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-02"}));
    // Found again later: still not listed.
    Found("lab-01");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Lab-02"}));
}

TEST_F(NetworkBrowserTest, OnlyTheListIsADragSource) {
    Found("Lab-01");
    Found("Lab-02");
    OrluneCollectionView other;
    other.setSelectionIndexes({0});
    m_spBrowser->networkBrowserCollectionView()->setSelectionIndexes({0});
    EXPECT_FALSE(m_spBrowser->pasteboardWriterForItemAtIndex(other, 0));
    QMimeData pasteboard;
    pasteboard.setText(QStringLiteral("old"));
    EXPECT_FALSE(m_spBrowser->writeItemsAtIndexes(other, {0}, pasteboard));
    EXPECT_TRUE(pasteboard.hasText());
    ASSERT_TRUE(m_spBrowser->writeItemsAtIndexes(*m_spBrowser->networkBrowserCollectionView(), {1}, pasteboard));
    EXPECT_FALSE(pasteboard.hasText());
    const auto decoded = NetworkMachineDragPayload::decode(pasteboard.data(NetworkMachineDragPayload::kMimeType));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->machines.size(), 1);
    EXPECT_EQ(decoded->machines[0].toMap().value(tn::kMachineHostName).toString(), QStringLiteral("Lab-02"));
}

TEST_F(NetworkBrowserTest, ClearEmptiesTheListAndWidthsComeFromThePane) {
    Found("Lab-01");
    m_spBrowser->clear();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Shown().empty());
    m_spBrowser->view()->resize(260, 400);
    EXPECT_EQ(m_spBrowser->getWidth(), 260);
    EXPECT_GT(m_spBrowser->getMinWidth(), 0);
}

}  // namespace

namespace {

// A selected computer's name sits on gray, not on the desktop's highlight
// colour (set here to a strong red, which must not show).
TEST_F(NetworkBrowserTest, ASelectedComputerIsHighlightedInGray) {
    Found(QStringLiteral("Lab-07"));
    Found(QStringLiteral("Lab-08"));
    OrluneCollectionView* pView = m_spBrowser->networkBrowserCollectionView();
    ASSERT_NE(pView, nullptr);
    const QPalette saved = QApplication::palette();
    QPalette desktop = saved;
    desktop.setColor(QPalette::Highlight, QColor(200, 0, 0));
    QApplication::setPalette(desktop);
    pView->resize(260, 200);
    pView->setSelectionIndexes({1});
    pView->doItemsLayout();
    const QImage shot = pView->viewport()->grab().toImage();
    const auto count = [&](int nRow, QRgb colour) {
        const QRect cell = pView->visualRect(pView->model()->index(nRow, 0));
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += (shot.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
        return n;
    };
    EXPECT_GT(count(1, qRgb(128, 128, 128)), 50);
    EXPECT_EQ(count(0, qRgb(128, 128, 128)), 0);
    EXPECT_EQ(count(1, qRgb(200, 0, 0)), 0);
    QApplication::setPalette(saved);
}

}  // namespace
