#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "classrooms/ClassroomItemController.h"
#include "classrooms/ClassroomManagerWindowController.h"
#include "classrooms/EditClassroomViewController.h"
#include "hub/FakeClassroomHub.h"
#include "OrluneCollectionView.h"
#include "OrluneLogCapture.h"
#include "OrluneQtTestLoop.h"
#include "OrluneToolbarItem.h"
#include "app/TeacherLocalizedText.h"

using namespace orlune;
using namespace orlune::test;

namespace {

using CallLog = std::vector<std::string>;
using Panes = ClassroomManagerWindowController::CPaneLayout;

QString LocalizedText(const char* szKey) {
    return CTeacherLocalizedText::text(QString::fromLatin1(szKey));
}

// The teacher's work in the modal new-classroom window is a callback.
class FakeAddClassroomWindow : public IAddClassroomWindowController {
public:
    FakeAddClassroomWindow(CallLog& log, std::function<void(TeacherClassroomManagerDelegate&)> teacher)
        : m_log(log), m_teacher(std::move(teacher)) {}
    void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> sp) override {
        m_spHub = std::move(sp);
    }
    void runModal() override {
        m_log.push_back("newWindow.runModal");
        if (m_teacher && m_spHub)
            m_teacher(*m_spHub);
    }

private:
    CallLog& m_log;
    std::function<void(TeacherClassroomManagerDelegate&)> m_teacher;
    std::shared_ptr<TeacherClassroomManagerDelegate> m_spHub;
};

class ClassroomManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // in the grid: Art, Maths, Science
        m_spHub->Add("A", "Art", "", "paint");
        m_spHub->Add("M", "Maths", "secret", "numbers");
        m_spHub->Add("S", "Science");
        m_spHub->strDefault = "A";
        Make();
    }
    void TearDown() override {
        m_upWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Make() {
        m_upWindow.reset();
        ClassroomManagerWindowController::CDependencies deps;
        deps.spCenter = m_spCenter;
        deps.spAlertPresenter = m_spAlerts;
        deps.makeAddClassroomWindow = [this] {
            return std::make_shared<FakeAddClassroomWindow>(m_log, m_newClassroomTeacher);
        };
        deps.help.openUrl = [this](const QUrl& url) { m_opened.push_back(url); };
        deps.help.strHost = "help.orlune.test";
        deps.help.languageCode = [this] { return m_strLanguage; };
        m_upWindow = std::make_unique<ClassroomManagerWindowController>(std::move(deps));
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        m_upWindow->loadWindow();
        m_log.clear();
    }

    ClassroomManagerWindowController& W() { return *m_upWindow; }
    OrluneCollectionView& Grid() { return *W().classroomsColView(); }
    void Select(int nRow) { Grid().setSelectionIndexes({nRow}); }
    QStringList GridNames() {
        QStringList names;
        for (int i = 0; i < Grid().count(); ++i)
            names.push_back(Grid().info(i).value("ClassroomName").toString());
        return names;
    }
    std::vector<QString> TakeAlerts() {
        std::vector<QString> out;
        out.swap(m_spAlerts->messages);
        m_spAlerts->buttonLists.clear();
        return out;
    }
    CallLog Take() {
        CallLog out;
        out.swap(m_log);
        return out;
    }

    // Renames the grid's row in place, as the teacher does: Return, the
    // name typed into the line editor, Return.
    void Rename(int nRow, const QString& strName) {
        Select(nRow);
        W().returnKeyPressed();
        auto* pEditor = Grid().viewport()->findChild<QLineEdit*>();
        ASSERT_NE(pEditor, nullptr);
        EXPECT_EQ(pEditor->selectedText(), Grid().info(nRow).value("ClassroomName").toString());
        pEditor->setText(strName);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(pEditor, &press);
        // the delegate commits on a later turn of the event loop
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // the closed editor goes on the next turn too
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CallLog m_log;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<FakeClassroomHub> m_spHub = std::make_shared<FakeClassroomHub>(m_log);
    std::shared_ptr<ButtonScriptedAlerts> m_spAlerts = std::make_shared<ButtonScriptedAlerts>();
    std::function<void(TeacherClassroomManagerDelegate&)> m_newClassroomTeacher;
    std::vector<QUrl> m_opened;
    QString m_strLanguage = "en";
    std::unique_ptr<ClassroomManagerWindowController> m_upWindow;
};

// ---- content and selection -------------------------------------------------------

TEST_F(ClassroomManagerTest, EveryClassroomIsInTheGridAndUnderTheSidebarsOneRow) {
    EXPECT_EQ(GridNames(), (QStringList{"Art", "Maths", "Science"}));
    EXPECT_EQ(W().bottomBarTextField()->text(), QStringLiteral("3 classrooms"));
    ASSERT_EQ(W().sidebarRowCount(), 4);
    auto* pModel = static_cast<QStandardItemModel*>(W().sidebar()->model());
    ASSERT_EQ(pModel->rowCount(), 1);
    EXPECT_EQ(pModel->item(0)->text(), LocalizedText("ID_HEADER_ALL_CLASSROOMS"));
    EXPECT_EQ(pModel->item(0)->child(1)->text(), QStringLiteral("Maths"));
    EXPECT_EQ(pModel->item(0)->child(1)->toolTip(), QStringLiteral("Maths"));
    EXPECT_TRUE(W().sidebar()->isExpanded(pModel->item(0)->index()));
    EXPECT_FALSE(W().sidebar()->rootIsDecorated());
}

TEST_F(ClassroomManagerTest, GridAndSidebarSelectTogether) {
    Select(1);
    EXPECT_EQ(W().sidebarSelectedRow(), 2);
    EXPECT_EQ(W().getSelectedClassroomId(), QStringLiteral("M"));
    EXPECT_EQ(W().getSelectedClassroomName(), QStringLiteral("Maths"));
    // the editor follows the selection
    EXPECT_EQ(W().editClassroomController()->commentsTxt()->text(), QStringLiteral("numbers"));
    W().selectSidebarRow(3);
    EXPECT_EQ(Grid().selectionIndexes(), QList<int>{2});
    EXPECT_EQ(W().editClassroomController()->classroomNameTxt()->text(), QStringLiteral("Science"));
    W().selectSidebarRow(0);
    EXPECT_TRUE(Grid().selectionIndexes().isEmpty());
    EXPECT_EQ(W().getSelectedClassroomId(), QString(""));
    Select(0);
    Grid().setSelectionIndexes({});
    EXPECT_EQ(W().sidebarSelectedRow(), -1);
}

TEST_F(ClassroomManagerTest, TheControlRules) {
    struct RuleCase {
        const char* szName;
        int nSelected;  // -1: none
        const char* szCurrent;
        bool bRunning;
        bool bDelete, bEdit, bOpen;
    };
    for (const RuleCase& c : {
             RuleCase{"nothing selected", -1, "M", false, false, false, false},
             RuleCase{"current, running", 1, "M", true, false, false, false},
             RuleCase{"current, not running", 1, "M", false, false, true, false},
             RuleCase{"another, current running", 0, "M", true, true, true, true},
             RuleCase{"another, none open", 0, "", false, true, true, true},
         }) {
        SCOPED_TRACE(c.szName);
        Make();
        W().setCurrentClassroom(c.szCurrent, true, c.bRunning);
        if (c.nSelected >= 0)
            Select(c.nSelected);
        const struct {
            QToolButton* pButton;
            OrluneToolbarItem* pItem;
            const char* szImage;
            bool bActive;
        } controls[] = {{W().deleteBtn(), W().deleteToolbarItem(), "delete", c.bDelete},
                        {W().editBtn(), W().editToolbarItem(), "edit", c.bEdit},
                        {W().openBtn(), W().openToolbarItem(), "open", c.bOpen}};
        for (const auto& control : controls) {
            SCOPED_TRACE(control.szImage);
            EXPECT_EQ(control.pButton->isEnabled(), control.bActive);
            EXPECT_EQ(control.pItem->isEnabled(), control.bActive);
            EXPECT_EQ(W().buttonImage(control.pButton),
                      QString::fromLatin1(control.szImage) + (control.bActive ? "_active" : "_inactive"));
        }
        EXPECT_FALSE(W().importToolbarItem()->isEnabled());
        EXPECT_FALSE(W().exportToolbarItem()->isEnabled());
    }
}

TEST_F(ClassroomManagerTest, ARunningCurrentClassroomTurnsEditOffAndCollapsesTheEditor) {
    W().setCurrentClassroom("M", true, false);
    Select(1);
    W().editBtn()->click();
    ASSERT_TRUE(W().editBtn()->isChecked());
    EXPECT_TRUE(W().editClassroomController()->isVisibleTo(W().splitView()));
    W().setCurrentClassroom("M", true, true);
    EXPECT_FALSE(W().editBtn()->isChecked());
    EXPECT_FALSE(W().editClassroomController()->isVisibleTo(W().splitView()));
}

TEST_F(ClassroomManagerTest, ARefreshLeavesNothingSelected) {
    Select(2);
    W().editBtn()->click();
    ASSERT_TRUE(W().editBtn()->isChecked());
    W().refreshContent();
    EXPECT_TRUE(Grid().selectionIndexes().isEmpty());
    EXPECT_EQ(W().sidebarSelectedRow(), -1);
    EXPECT_FALSE(W().editBtn()->isChecked());
    EXPECT_FALSE(W().editBtn()->isEnabled());
    EXPECT_FALSE(W().deleteBtn()->isEnabled());
    EXPECT_FALSE(W().openBtn()->isEnabled());
    EXPECT_FALSE(W().editClassroomController()->isVisibleTo(W().splitView()));
    EXPECT_EQ(W().splitView()->sizes()[2], 0);
}

// ---- open --------------------------------------------------------------------------

TEST_F(ClassroomManagerTest, OpeningAnotherWhileOneRunsAsksFirst) {
    W().show();
    W().setCurrentClassroom("M", true, true);
    Select(2);
    m_spAlerts->answers = {LocalizedText("ID_NO")};
    W().onOpen();
    EXPECT_EQ(TakeAlerts(), std::vector<QString>{LocalizedText("ID_ALERT_OPEN_ANOTHER").arg("Maths", "Science")});
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(W().isVisible());
    EXPECT_EQ(W().getSelectedClassroomId(), QStringLiteral("S"));

    m_spAlerts->answers = {LocalizedText("ID_YES")};
    W().onOpen();
    EXPECT_EQ(TakeAlerts().size(), 1u);
    EXPECT_EQ(Take(), CallLog{"open S 1"});
    EXPECT_FALSE(W().isVisible());
    // closing the window emptied both selections
    EXPECT_TRUE(Grid().selectionIndexes().isEmpty());
    EXPECT_EQ(W().sidebarSelectedRow(), -1);
}

TEST_F(ClassroomManagerTest, OpeningWhileNothingRunsAsksNothing) {
    W().setCurrentClassroom("M", true, false);
    Select(0);
    W().openBtn()->click();
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Take(), CallLog{"open A 0"});
}

// ---- delete --------------------------------------------------------------------------

TEST_F(ClassroomManagerTest, DeleteAlwaysAsksWithTheDefaultsOwnMessage) {
    struct DeleteCase {
        int nRow;
        const char* szMessage;
        const char* szAnswer;
        CallLog expected;
    };
    for (const DeleteCase& c : {
             DeleteCase{0, "ID_ALERT_DELETE_DEFAULT", "ID_CANCEL", {}},
             DeleteCase{2, "ID_ALERT_DELETE_CONFIRM", "", {}},
             DeleteCase{
                 2, "ID_ALERT_DELETE_CONFIRM", "ID_DELETE", {"delete S", "hit classroomManager deleteClass '' 0"}},
             DeleteCase{
                 0, "ID_ALERT_DELETE_DEFAULT", "ID_DELETE", {"delete A", "hit classroomManager deleteClass '' 0"}},
         }) {
        SCOPED_TRACE(c.szMessage + std::string(" ") + c.szAnswer);
        Select(c.nRow);
        m_spAlerts->answers = {LocalizedText(c.szAnswer)};
        W().deleteBtn()->click();
        ASSERT_EQ(m_spAlerts->messages.size(), 1u);
        EXPECT_EQ(m_spAlerts->messages[0], LocalizedText(c.szMessage));
        EXPECT_EQ(m_spAlerts->buttonLists[0], (QStringList{LocalizedText("ID_CANCEL"), LocalizedText("ID_DELETE")}));
        TakeAlerts();
        EXPECT_EQ(Take(), c.expected);
    }
    EXPECT_EQ(GridNames(), QStringList{"Maths"});
    // the default went with its classroom: the no-default alert is shown
    ASSERT_TRUE(W().modelessAlert());
    EXPECT_TRUE(W().modelessAlert()->isShown());
}

TEST_F(ClassroomManagerTest, DeleteWithoutASelectionOrAHubIsLogged) {
    COrluneLogCapture capture;
    W().onDelete();
    W().setClassroomManagerDelegate(nullptr);
    W().onDelete();
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(capture.Count("ERROR", "ClassroomManagerWindowController onDelete selected classroom has invalid id"),
              1u);
    EXPECT_EQ(
        capture.Count("ERROR", "ClassroomManagerWindowController onDelete invalid TeacherClassroomManagerDelegate"),
        1u);
}

// ---- rename --------------------------------------------------------------------------

TEST_F(ClassroomManagerTest, RenameInPlace) {
    struct RenameCase {
        const char* szName;
        int nRow;
        const char* szNewName;
        const char* szAlert;  // null: none
        CallLog expected;
        QStringList gridAfter;
    };
    for (const RenameCase& c : {
             RenameCase{"same name", 1, "Maths", nullptr, {}, {"Art", "Maths", "Science"}},
             RenameCase{"empty", 1, "", "ID_ALERT_NO_NAME", {}, {"Art", "Maths", "Science"}},
             RenameCase{"another's name", 1, "Art", "ID_ALERT_UNIQUE_NAME", {}, {"Art", "Maths", "Science"}},
             RenameCase{"other case",
                        1,
                        "art",
                        nullptr,
                        {"update M 'art' 'secret' 'numbers' 0 0 0"},
                        {"Art", "art", "Science"}},
             RenameCase{
                 "the default", 0, "Arts", nullptr, {"update A 'Arts' '' 'paint' 1 0 0"}, {"Arts", "Maths", "Science"}},
         }) {
        SCOPED_TRACE(c.szName);
        SetUp();
        Rename(c.nRow, QString::fromUtf8(c.szNewName));
        const std::vector<QString> alerts = TakeAlerts();
        if (c.szAlert)
            EXPECT_EQ(alerts, std::vector<QString>{LocalizedText(c.szAlert)});
        else
            EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(Take(), c.expected);
        // a refusal shows the stored name again
        EXPECT_EQ(GridNames(), c.gridAfter);
        EXPECT_TRUE(Grid().selectionIndexes().isEmpty());
        EXPECT_EQ(Grid().viewport()->findChild<QLineEdit*>(), nullptr);
    }
}

TEST_F(ClassroomManagerTest, AnotherClassroomWithoutANameDoesNotBlockARename) {
    m_spHub->Add("E", "");  // e.g. from a hand-edited file
    W().refreshContent();
    ASSERT_EQ(GridNames(), (QStringList{"", "Art", "Maths", "Science"}));
    Rename(2, "Music");
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Take(), CallLog{"update M 'Music' 'secret' 'numbers' 0 0 0"});
}

TEST_F(ClassroomManagerTest, ARenameTheHubRefusesIsReported) {
    m_spHub->bRefuseUpdate = true;
    Rename(2, "Sciences");
    EXPECT_EQ(TakeAlerts(), std::vector<QString>{LocalizedText("ID_ALERT_CLASSROOM_NOT_SAVED")});
    EXPECT_EQ(Take(), CallLog{"update S 'Sciences' '' '' 0 0 0"});
    EXPECT_EQ(GridNames(), (QStringList{"Art", "Maths", "Science"}));
}

TEST_F(ClassroomManagerTest, TheRunningClassroomCannotBeRenamed) {
    W().setCurrentClassroom("M", true, true);
    Select(1);
    W().returnKeyPressed();
    EXPECT_EQ(TakeAlerts(), std::vector<QString>{LocalizedText("ID_ALERT_RENAME_RUNNING")});
    EXPECT_EQ(Grid().viewport()->findChild<QLineEdit*>(), nullptr);
    // nothing selected: nothing at all
    Grid().setSelectionIndexes({});
    W().returnKeyPressed();
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Grid().viewport()->findChild<QLineEdit*>(), nullptr);
}

// ---- new and edit ----------------------------------------------------------------------

TEST_F(ClassroomManagerTest, TheNewClassroomWindowRunsThenTheListReloads) {
    m_newClassroomTeacher = [](TeacherClassroomManagerDelegate& hub) {
        hub.newClassroom("Music", false, "", "", false, false, false);
    };
    W().onNewClassroom();
    EXPECT_EQ(Take(),
              (CallLog{"newWindow.runModal", "new 'Music' 0 '' '' 0 0 0", "hit classroomManager addClass '' 0"}));
    EXPECT_EQ(GridNames(), (QStringList{"Art", "Maths", "Music", "Science"}));
    EXPECT_EQ(W().bottomBarTextField()->text(), QStringLiteral("4 classrooms"));
}

TEST_F(ClassroomManagerTest, EditShowsTheEditorForTheSelectedClassroom) {
    Select(1);
    W().editBtn()->click();
    EXPECT_EQ(Take(), CallLog{"hit classroomManager editClass '' 0"});
    EditClassroomViewController* pEditor = W().editClassroomController();
    EXPECT_TRUE(pEditor->isVisibleTo(W().splitView()));
    EXPECT_FALSE(pEditor->newClassroom());
    EXPECT_EQ(pEditor->classroomId(), QStringLiteral("M"));
    EXPECT_EQ(pEditor->classroomNameTxt()->text(), QStringLiteral("Maths"));
    // the embedded editor saves at once
    pEditor->openEnrollmentBtn()->click();
    EXPECT_EQ(Take(), CallLog{"update M 'Maths' 'secret' 'numbers' 0 0 1"});
    W().editBtn()->click();
    EXPECT_FALSE(pEditor->isVisibleTo(W().splitView()));
    EXPECT_EQ(Take(), CallLog{"hit classroomManager editClass '' 0"});
}

// ---- panes ----------------------------------------------------------------------------

TEST_F(ClassroomManagerTest, TheResizeRule) {
    constexpr double kT = 1;  // divider thickness
    // Edit on: 200 + 400 + 380 + 2 = 982
    Panes layout{200, 400, 380, false, 0};
    layout = ClassroomManagerWindowController::ResizePanes(layout, 1082, kT, true);
    EXPECT_EQ((std::pair{layout.dSidebarWidth, layout.dGridWidth}), (std::pair{200.0, 500.0}));
    // the grid gives way down to 300, then the sidebar, whose width is kept
    layout = ClassroomManagerWindowController::ResizePanes(layout, 832, kT, true);
    EXPECT_EQ((std::pair{layout.dSidebarWidth, layout.dGridWidth}), (std::pair{150.0, 300.0}));
    EXPECT_TRUE(layout.bShouldRestoreSidebarWidth);
    EXPECT_EQ(layout.dSavedSidebarWidth, 200);
    layout = ClassroomManagerWindowController::ResizePanes(layout, 782, kT, true);
    EXPECT_EQ(layout.dSidebarWidth, 100);
    EXPECT_EQ(layout.dSavedSidebarWidth, 200);
    // growing gives the sidebar its width back before the grid gains
    layout = ClassroomManagerWindowController::ResizePanes(layout, 842, kT, true);
    EXPECT_EQ((std::pair{layout.dSidebarWidth, layout.dGridWidth}), (std::pair{160.0, 300.0}));
    layout = ClassroomManagerWindowController::ResizePanes(layout, 942, kT, true);
    EXPECT_EQ((std::pair{layout.dSidebarWidth, layout.dGridWidth}), (std::pair{200.0, 360.0}));
    EXPECT_FALSE(layout.bShouldRestoreSidebarWidth);
    EXPECT_EQ(layout.dEditorWidth, 380);
    // Edit off: one divider
    Panes off{200, 400, 0, false, 0};
    off = ClassroomManagerWindowController::ResizePanes(off, 501, kT, false);
    EXPECT_EQ((std::pair{off.dSidebarWidth, off.dGridWidth}), (std::pair{200.0, 300.0}));
}

TEST_F(ClassroomManagerTest, PaneSequence) {
    QSplitter* pSplit = W().splitView();
    const int t = pSplit->handleWidth();
    pSplit->resize(900, 500);
    pSplit->setSizes({300, 600 - t, 0});
    Select(1);

    // Edit on in a window where the sidebar leaves less than 680
    W().editBtn()->click();
    EXPECT_EQ(pSplit->sizes(), (QList<int>{900 - 680 - t, 300 - t, 380}));
    EXPECT_FALSE(W().shouldRestoreSidebarWidth());
    EXPECT_EQ(W().constrainMinCoordinate(0, 0), 140);
    EXPECT_EQ(W().constrainMaxCoordinate(10000, 0), 900 - 300 - 380);
    EXPECT_EQ(W().constrainMinCoordinate(0, 1), 900 - 380 - t);
    EXPECT_EQ(W().constrainMaxCoordinate(10000, 1), 900 - 380 - t);

    // shrinking below a 300 grid narrows the sidebar and keeps its width
    const int nSidebar = 900 - 680 - t;
    pSplit->resize(700, 500);
    W().resizeSubviewsWithOldSize(900);
    EXPECT_EQ(pSplit->sizes()[1], 300);
    EXPECT_EQ(pSplit->sizes()[2], 380);
    EXPECT_LT(pSplit->sizes()[0], nSidebar);
    EXPECT_TRUE(W().shouldRestoreSidebarWidth());
    EXPECT_EQ(W().savedSidebarWidth(), nSidebar);

    // growing gives it back first
    pSplit->resize(1000, 500);
    W().resizeSubviewsWithOldSize(700);
    EXPECT_EQ(pSplit->sizes(), (QList<int>{nSidebar, 1000 - nSidebar - 380 - 2 * t, 380}));
    EXPECT_FALSE(W().shouldRestoreSidebarWidth());

    // a drag of the sidebar's divider in between cancels the restoring
    pSplit->resize(700, 500);
    W().resizeSubviewsWithOldSize(1000);
    ASSERT_TRUE(W().shouldRestoreSidebarWidth());
    const int nNarrow = pSplit->sizes()[0];
    W().constrainSplitPosition(nNarrow, 0);
    EXPECT_FALSE(W().shouldRestoreSidebarWidth());
    pSplit->resize(1000, 500);
    W().resizeSubviewsWithOldSize(700);
    EXPECT_EQ(pSplit->sizes(), (QList<int>{nNarrow, 1000 - nNarrow - 380 - 2 * t, 380}));

    // Edit off: the editor pane takes nothing and its divider goes
    W().editBtn()->click();
    EXPECT_EQ(pSplit->sizes(), (QList<int>{nNarrow, 1000 - nNarrow - t, 0}));
    EXPECT_TRUE(pSplit->handle(2)->isHidden());
    EXPECT_EQ(W().constrainMaxCoordinate(10000, 0), 1000 - 300);
}

TEST_F(ClassroomManagerTest, DraggedDividersStayWithinTheirBounds) {
    QSplitter* pSplit = W().splitView();
    const int t = pSplit->handleWidth();
    pSplit->resize(1000, 500);
    pSplit->setSizes({200, 800 - t, 0});
    Select(1);
    W().editBtn()->click();
    ASSERT_EQ(pSplit->sizes(), (QList<int>{200, 1000 - 200 - 380 - 2 * t, 380}));
    struct DragCase {
        int nPosition;
        int nSidebar;
    };
    // the sidebar stays between 140 and what leaves the grid 300 beside the editor
    for (const DragCase& c : {DragCase{250, 250}, DragCase{900, 1000 - 300 - 380}, DragCase{40, 140}}) {
        SCOPED_TRACE(c.nPosition);
        emit pSplit->splitterMoved(c.nPosition, 1);
        EXPECT_EQ(pSplit->sizes(), (QList<int>{c.nSidebar, 1000 - c.nSidebar - 380 - 2 * t, 380}));
    }
    // the editor's divider does not move
    emit pSplit->splitterMoved(500, 2);
    EXPECT_EQ(pSplit->sizes(), (QList<int>{140, 1000 - 140 - 380 - 2 * t, 380}));
}

// ---- the no-default alert -------------------------------------------------------------

TEST_F(ClassroomManagerTest, TheNoDefaultAlertComesGoesAndStaysClosedOnceTheTeacherClosedIt) {
    EXPECT_FALSE(W().modelessAlert());
    for (const QString& strNone : {QString(), QStringLiteral("")}) {
        m_spHub->strDefault = strNone;
        W().refreshContent();
        ASSERT_TRUE(W().modelessAlert());
        EXPECT_TRUE(W().modelessAlert()->isShown());
        EXPECT_EQ(W().modelessAlert()->getAlertString(), LocalizedText("ID_ALERT_NO_DEFAULT"));
        EXPECT_EQ(W().modelessAlert()->view()->parentWidget(), W().contentView());
        EXPECT_TRUE(W().modelessAlert()->firstButton()->isHidden());
        EXPECT_EQ(W().modelessAlert()->secondButton()->text(), LocalizedText("ID_CLOSE"));
        // the editor made a default: the window closes the alert, which may come back
        m_spHub->strDefault = "M";
        m_spCenter->post(EditClassroomViewController::kNotificationUpdateClassroom, nullptr);
        EXPECT_FALSE(W().modelessAlert());
        EXPECT_FALSE(W().isNoDefaultClassroomAlertClosedByUser());
    }
    m_spHub->strDefault = "";
    W().refreshContent();
    ASSERT_TRUE(W().modelessAlert());
    W().modelessAlert()->onSecondButton();
    EXPECT_FALSE(W().modelessAlert());
    EXPECT_TRUE(W().isNoDefaultClassroomAlertClosedByUser());
    W().refreshContent();
    EXPECT_FALSE(W().modelessAlert());
}

TEST_F(ClassroomManagerTest, WithoutADefaultTheAlertIsThereWhenTheWindowLoads) {
    m_spHub->strDefault = QString();
    Make();
    ASSERT_TRUE(W().modelessAlert());
    EXPECT_TRUE(W().modelessAlert()->isShown());
}

// ---- hits and help ------------------------------------------------------------------------

TEST_F(ClassroomManagerTest, LoadingRecordsTheNumberOfClassrooms) {
    m_upWindow.reset();
    ClassroomManagerWindowController::CDependencies deps;
    deps.spCenter = m_spCenter;
    deps.spAlertPresenter = m_spAlerts;
    m_upWindow = std::make_unique<ClassroomManagerWindowController>(std::move(deps));
    m_upWindow->setClassroomManagerDelegate(m_spHub);
    m_log.clear();
    m_upWindow->showWindow(nullptr);
    m_upWindow->showWindow(nullptr);
    EXPECT_EQ(Take(), CallLog{"hit classroomManager clickClasses '' 3"});
    m_upWindow->hide();
}

TEST_F(ClassroomManagerTest, ComesUpCentredOverTheMainWindow) {
    // The main window anywhere on the screen; the manager, hidden, shown
    // again after the main window moved.
    QWidget main;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(screen.left() + 60, screen.top() + 40, screen.width() / 2, screen.height() / 2);
    main.show();
    m_upWindow->resize(screen.width() / 3, screen.height() / 3);
    for (const QPoint& moveBy : {QPoint(0, 0), QPoint(screen.width() / 3, screen.height() / 4)}) {
        main.move(main.pos() + moveBy);
        m_upWindow->hide();
        m_upWindow->showWindow(&main);
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_upWindow->isVisible(); }));
        EXPECT_NEAR(m_upWindow->frameGeometry().center().x(), main.frameGeometry().center().x(), 2);
        EXPECT_NEAR(m_upWindow->frameGeometry().center().y(), main.frameGeometry().center().y(), 2);
    }
    // Without a main window, in the middle of the screen; a shown window
    // stays where the teacher put it.
    m_upWindow->hide();
    m_upWindow->showWindow(nullptr);
    EXPECT_NEAR(m_upWindow->frameGeometry().center().x(), screen.center().x(), 2);
    m_upWindow->move(screen.topLeft());
    m_upWindow->showWindow(&main);
    EXPECT_EQ(m_upWindow->pos(), screen.topLeft());
    m_upWindow->hide();
}

TEST_F(ClassroomManagerTest, LoadingWithoutAHubIsLogged) {
    COrluneLogCapture capture;
    m_upWindow = std::make_unique<ClassroomManagerWindowController>(ClassroomManagerWindowController::CDependencies{});
    m_upWindow->loadWindow();
    EXPECT_EQ(Grid().count(), 0);
    EXPECT_EQ(capture.Count("ERROR",
                            "ClassroomManagerWindowController -windowDidLoad - invalid "
                            "m_pClassroomManagerDelegate"),
              1u);
}

TEST_F(ClassroomManagerTest, HelpOpensThePageOfTheTeachersLanguage) {
    struct HelpCase {
        const char* szLanguage;
        const char* szUrl;
    };
    for (const HelpCase& c : {HelpCase{"de", "https://help.orlune.test/edu/help/mac/de/index.html"},
                              HelpCase{"nl", "https://help.orlune.test/edu/help/mac/nl/index.html"},
                              HelpCase{"pt", "https://help.orlune.test/edu/help/mac/en/index.html"},
                              HelpCase{"", "https://help.orlune.test/edu/help/mac/en/index.html"}}) {
        SCOPED_TRACE(c.szLanguage);
        m_strLanguage = c.szLanguage;
        m_opened.clear();
        W().onHelp();
        EXPECT_EQ(m_opened, std::vector<QUrl>{QUrl(c.szUrl)});
    }
}

}  // namespace
