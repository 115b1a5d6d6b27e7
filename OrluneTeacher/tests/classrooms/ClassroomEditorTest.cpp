#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "classrooms/AddClassroomWindowController.h"
#include "classrooms/EditClassroomViewController.h"
#include "hub/FakeClassroomHub.h"
#include "OrluneLogCapture.h"
#include "app/TeacherLocalizedText.h"

using namespace orlune;
using namespace orlune::test;

namespace {

using CallLog = std::vector<std::string>;

QString L(const char* szKey) {
    return CTeacherLocalizedText::text(QString::fromLatin1(szKey));
}

class ClassroomEditorTest : public testing::Test {
protected:
    void SetUp() override {
        m_spHub->Add("A", "Art", "", "paint");
        m_spHub->Add("M", "Maths", "secret", "numbers");
        m_spHub->strDefault = "A";
    }
    void TearDown() override {
        m_upWindow.reset();
        m_upEditor.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EditClassroomViewController::CDependencies Deps() { return {m_spCenter, m_spAlerts}; }

    // The new-classroom window, shown (not modal).
    AddClassroomWindowController& NewWindow() {
        m_upWindow = std::make_unique<AddClassroomWindowController>(Deps());
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        m_upWindow->loadWindow();
        m_upWindow->show();
        return *m_upWindow;
    }
    EditClassroomViewController& NewEditor() { return *NewWindow().editClassroomController(); }

    // The editor as the classroom manager embeds it, pointed at a classroom.
    EditClassroomViewController& Embedded(const QString& strId) {
        m_upEditor = std::make_unique<EditClassroomViewController>(nullptr, false, false, QString(), Deps());
        m_upEditor->setClassroomManagerDelegate(m_spHub);
        m_upEditor->setClassroomId(strId);
        m_upEditor->loadClassroomData();
        m_log.clear();
        return *m_upEditor;
    }

    CallLog Take() {
        CallLog out;
        out.swap(m_log);
        return out;
    }

    CallLog m_log;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<FakeClassroomHub> m_spHub = std::make_shared<FakeClassroomHub>(m_log);
    std::shared_ptr<ButtonScriptedAlerts> m_spAlerts = std::make_shared<ButtonScriptedAlerts>();
    std::unique_ptr<AddClassroomWindowController> m_upWindow;
    std::unique_ptr<EditClassroomViewController> m_upEditor;
};

// ---- the new-classroom window ------------------------------------------------

TEST_F(ClassroomEditorTest, DoneValidatesTheName) {
    struct NameCase {
        const char* szName;
        const char* szAlert;  // null: created and closed
    };
    for (const NameCase& c : {
             NameCase{"", "ID_ALERT_NO_NAME"},
             NameCase{"Maths", "ID_ALERT_UNIQUE_NAME"},
             NameCase{"Art", "ID_ALERT_UNIQUE_NAME"},
             NameCase{"maths", nullptr},
             NameCase{"Maths ", nullptr},
             NameCase{"   ", nullptr},
         }) {
        SCOPED_TRACE(c.szName);
        m_spAlerts->messages.clear();
        m_spHub->strDefault = "";  // no default: nothing to confirm
        EditClassroomViewController& editor = NewEditor();
        editor.classroomNameTxt()->setText(QString::fromUtf8(c.szName));
        editor.doneBtn()->click();
        if (c.szAlert) {
            ASSERT_EQ(m_spAlerts->messages.size(), 1u);
            EXPECT_EQ(m_spAlerts->messages[0], L(c.szAlert));
            EXPECT_EQ(m_spAlerts->buttonLists[0], QStringList{L("ID_OK")});
            EXPECT_TRUE(Take().empty());
            EXPECT_TRUE(m_upWindow->isVisible());
            // everything typed is still there
            EXPECT_EQ(editor.classroomNameTxt()->text(), QString::fromUtf8(c.szName));
        } else {
            EXPECT_TRUE(m_spAlerts->messages.empty());
            EXPECT_EQ(Take(), CallLog{"new '" + std::string(c.szName) + "' 0 '' '' 1 0 0"});
            EXPECT_FALSE(m_upWindow->isVisible());
        }
    }
}

TEST_F(ClassroomEditorTest, ANewClassroomStartsAsDefaultOnlyWithoutOne) {
    for (const QString& strDefault : {QString(), QStringLiteral(""), QStringLiteral("A")}) {
        SCOPED_TRACE(strDefault.isNull() ? "never set" : strDefault.toStdString());
        m_spHub->strDefault = strDefault;
        EditClassroomViewController& editor = NewEditor();
        EXPECT_EQ(editor.defaultBtn()->isChecked(), strDefault.isEmpty());
        EXPECT_FALSE(editor.openEnrollmentBtn()->isChecked());
        // its own window: Done, the new-classroom picture, no initials, an editable name
        EXPECT_TRUE(editor.doneBtn()->isVisible());
        EXPECT_EQ(editor.imageName(), QStringLiteral("new_classroom"));
        EXPECT_FALSE(editor.classroomInitialsLabel()->isVisible());
        EXPECT_FALSE(editor.classroomNameTxt()->isReadOnly());
        EXPECT_FALSE(editor.passwordBtn()->isVisible());
        EXPECT_FALSE(editor.passwordFirstField()->isVisible());
        EXPECT_FALSE(editor.passwordSecondField()->isVisible());
    }
}

TEST_F(ClassroomEditorTest, ReplacingTheDefaultIsConfirmedOnDone) {
    struct AnswerCase {
        const char* szAnswer;
        const char* szCreated;
    };
    for (const AnswerCase& c : {AnswerCase{"ID_NO", "new 'Music' 0 '' 'songs' 0 0 1"},
                                AnswerCase{"ID_YES", "new 'Music' 0 '' 'songs' 1 0 1"}}) {
        SCOPED_TRACE(c.szAnswer);
        m_spHub->stored.clear();
        SetUp();
        EditClassroomViewController& editor = NewEditor();
        editor.classroomNameTxt()->setText("Music");
        editor.commentsTxt()->setText("songs");
        editor.openEnrollmentBtn()->click();
        editor.defaultBtn()->click();
        m_spAlerts->messages.clear();
        m_spAlerts->buttonLists.clear();
        m_spAlerts->answers = {L(c.szAnswer)};
        editor.doneBtn()->click();
        ASSERT_EQ(m_spAlerts->messages.size(), 1u);
        EXPECT_EQ(m_spAlerts->messages[0], L("ID_ALERT_DEFAULT_EXISTS").arg("Art"));
        // the button that changes nothing comes first
        EXPECT_EQ(m_spAlerts->buttonLists[0], (QStringList{L("ID_YES"), L("ID_NO")}));
        EXPECT_EQ(Take(), CallLog{c.szCreated});
        EXPECT_FALSE(m_upWindow->isVisible());
    }
}

TEST_F(ClassroomEditorTest, ARefusedCreationKeepsTheWindowOpen) {
    m_spHub->strDefault = "";
    m_spHub->bRefuseNew = true;
    EditClassroomViewController& editor = NewEditor();
    editor.classroomNameTxt()->setText("Music");
    editor.doneBtn()->click();
    EXPECT_EQ(Take(), CallLog{"new 'Music' 0 '' '' 1 0 0"});
    ASSERT_EQ(m_spAlerts->messages.size(), 1u);
    EXPECT_EQ(m_spAlerts->messages[0], L("ID_ALERT_CLASSROOM_NOT_SAVED"));
    EXPECT_TRUE(m_upWindow->isVisible());
    EXPECT_EQ(editor.classroomNameTxt()->text(), QStringLiteral("Music"));
    // the hub takes it the second time
    m_spHub->bRefuseNew = false;
    editor.doneBtn()->click();
    EXPECT_EQ(Take(), CallLog{"new 'Music' 0 '' '' 1 0 0"});
    EXPECT_FALSE(m_upWindow->isVisible());
}

TEST_F(ClassroomEditorTest, TheModalRunEndsByDoneOrByClosingAndOnlyDoneCreates) {
    for (bool bDone : {false, true}) {
        SCOPED_TRACE(bDone);
        m_spHub->strDefault = "";
        m_upWindow = std::make_unique<AddClassroomWindowController>(Deps());
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        AddClassroomWindowController* pWindow = m_upWindow.get();
        bool bRan = false;
        QTimer::singleShot(0, pWindow, [pWindow, bDone, &bRan] {
            bRan = true;
            if (!bDone) {
                pWindow->close();
                return;
            }
            pWindow->editClassroomController()->classroomNameTxt()->setText("Music");
            pWindow->editClassroomController()->doneBtn()->click();
        });
        m_upWindow->runModal();  // returns once the window closed
        EXPECT_TRUE(bRan);
        EXPECT_FALSE(m_upWindow->isVisible());
        EXPECT_EQ(Take(), bDone ? CallLog{"new 'Music' 0 '' '' 1 0 0"} : CallLog{});
    }
}

TEST_F(ClassroomEditorTest, CancelEndsTheRunAndDiscardsTheEdits) {
    for (bool bEscape : {false, true}) {
        SCOPED_TRACE(bEscape);
        m_spHub->strDefault = "";
        m_upWindow = std::make_unique<AddClassroomWindowController>(Deps());
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        AddClassroomWindowController* pWindow = m_upWindow.get();
        bool bRan = false;
        QTimer::singleShot(0, pWindow, [pWindow, bEscape, &bRan] {
            bRan = true;
            EditClassroomViewController* pEditor = pWindow->editClassroomController();
            pEditor->classroomNameTxt()->setText("Music");
            pEditor->commentsTxt()->setText("choir");
            pEditor->openEnrollmentBtn()->setChecked(true);
            pEditor->globalBtn()->setChecked(true);
            ASSERT_TRUE(pEditor->cancelBtn()->isVisible());
            if (bEscape) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(pWindow, &escape);
            } else {
                pEditor->cancelBtn()->click();
            }
        });
        m_upWindow->runModal();  // returns once the window closed
        EXPECT_TRUE(bRan);
        EXPECT_FALSE(m_upWindow->isVisible());
        EXPECT_EQ(Take(), CallLog{});
        if (!bEscape) {
            // the window shown again starts empty
            const EditClassroomViewController* pEditor = m_upWindow->editClassroomController();
            EXPECT_TRUE(pEditor->classroomNameTxt()->text().isEmpty());
            EXPECT_TRUE(pEditor->commentsTxt()->text().isEmpty());
            EXPECT_FALSE(pEditor->openEnrollmentBtn()->isChecked());
            EXPECT_FALSE(pEditor->globalBtn()->isChecked());
        }
    }
    // the classroom manager's pane saves each change at once: no Cancel there
    EXPECT_TRUE(Embedded("A").cancelBtn()->isHidden());
}

TEST_F(ClassroomEditorTest, DoneWithoutAHubLogsAndStaysOpen) {
    COrluneLogCapture capture;
    m_upWindow = std::make_unique<AddClassroomWindowController>(Deps());
    m_upWindow->loadWindow();
    m_upWindow->show();
    m_upWindow->editClassroomController()->classroomNameTxt()->setText("Music");
    m_upWindow->editClassroomController()->onDone();
    EXPECT_TRUE(m_upWindow->isVisible());
    EXPECT_EQ(capture.Count("ERROR", "EditClassroomViewController onDone invalid TeacherClassroomManagerDelegate"), 1u);
}

// ---- the embedded editor -------------------------------------------------------

TEST_F(ClassroomEditorTest, AnExistingClassroomIsShownAndItsNameIsNotEditableHere) {
    EditClassroomViewController& editor = Embedded("M");
    EXPECT_EQ(editor.classroomNameTxt()->text(), QStringLiteral("Maths"));
    EXPECT_EQ(editor.classroomNameTxt()->toolTip(), QStringLiteral("Maths"));
    EXPECT_TRUE(editor.classroomNameTxt()->isReadOnly());
    EXPECT_EQ(editor.classroomInitialsLabel()->text(), QStringLiteral("Ma"));
    EXPECT_EQ(editor.commentsTxt()->text(), QStringLiteral("numbers"));
    EXPECT_FALSE(editor.defaultBtn()->isChecked());
    EXPECT_EQ(editor.imageName(), QStringLiteral("classroom_item"));
    EXPECT_FALSE(editor.doneBtn()->isVisibleTo(&editor));
    editor.setClassroomId("A");
    editor.loadClassroomData();
    EXPECT_EQ(editor.classroomInitialsLabel()->text(), QStringLiteral("Ar"));
    EXPECT_TRUE(editor.defaultBtn()->isChecked());
    // the name field's end of editing saves nothing
    editor.controlTextDidEndEditing(editor.classroomNameTxt());
    EXPECT_TRUE(Take().empty());
}

TEST_F(ClassroomEditorTest, ACommentsSaveKeepsTheStoredPassword) {
    EditClassroomViewController& editor = Embedded("M");
    std::vector<const void*> updates;
    auto token = m_spCenter->addObserver(EditClassroomViewController::kNotificationUpdateClassroom, nullptr,
                                         [&](const COrluneNotification& n) { updates.push_back(n.pSender); });
    editor.commentsTxt()->setText("algebra");
    emit editor.commentsTxt()->editingFinished();
    EXPECT_EQ(Take(), CallLog{"update M 'Maths' 'secret' 'algebra' 0 0 0"});
    EXPECT_EQ(m_spHub->stored["M"].strPassword, QStringLiteral("secret"));
    EXPECT_EQ(updates, std::vector<const void*>{&editor});
    // open enrolment saves too, with the password
    editor.openEnrollmentBtn()->click();
    EXPECT_EQ(Take(), CallLog{"update M 'Maths' 'secret' 'algebra' 0 0 1"});
}

TEST_F(ClassroomEditorTest, AnEditEndingWhileTheEditorMovesOnIsSavedToItsOwnClassroom) {
    EditClassroomViewController& editor = Embedded("M");
    editor.commentsTxt()->setText("algebra");
    // the manager points the editor at the next classroom; the comments
    // field's edit ends only now
    editor.setClassroomId("A");
    editor.controlTextDidEndEditing(editor.commentsTxt());
    EXPECT_EQ(Take(), CallLog{"update M 'Maths' 'secret' 'algebra' 0 0 0"});
    editor.loadClassroomData();
    EXPECT_EQ(editor.commentsTxt()->text(), QStringLiteral("paint"));
    EXPECT_EQ(m_spHub->stored["A"].strName, QStringLiteral("Art"));
}

TEST_F(ClassroomEditorTest, TheDefaultCheckBoxIsConfirmedBothWays) {
    struct DefaultCase {
        const char* szName;
        const char* szClassroom;
        const char* szAnswer;
        bool bAsked;
        bool bCheckedAfter;
        const char* szSaved;
    };
    for (const DefaultCase& c : {
             // giving up the default
             DefaultCase{"give up, yes", "A", "ID_YES", true, false, "update A 'Art' '' 'paint' 0 0 0"},
             DefaultCase{"give up, no", "A", "ID_NO", true, true, "update A 'Art' '' 'paint' 1 0 0"},
             DefaultCase{"give up, closed", "A", "", true, true, "update A 'Art' '' 'paint' 1 0 0"},
             // replacing it
             DefaultCase{"replace, yes", "M", "ID_YES", true, true, "update M 'Maths' 'secret' 'numbers' 1 0 0"},
             DefaultCase{"replace, no", "M", "ID_NO", true, false, "update M 'Maths' 'secret' 'numbers' 0 0 0"},
         }) {
        SCOPED_TRACE(c.szName);
        m_spHub->strDefault = "A";
        m_spAlerts->messages.clear();
        m_spAlerts->answers = {L(c.szAnswer)};
        EditClassroomViewController& editor = Embedded(c.szClassroom);
        editor.defaultBtn()->click();
        ASSERT_EQ(m_spAlerts->messages.size(), c.bAsked ? 1u : 0u);
        EXPECT_EQ(m_spAlerts->messages[0], L("ID_ALERT_DEFAULT_EXISTS").arg("Art"));
        EXPECT_EQ(editor.defaultBtn()->isChecked(), c.bCheckedAfter);
        EXPECT_EQ(Take(), CallLog{c.szSaved});
    }
}

TEST_F(ClassroomEditorTest, WithoutAStoredDefaultTheCheckBoxSavesWithoutAsking) {
    for (const QString& strDefault : {QString(), QStringLiteral("")}) {
        SCOPED_TRACE(strDefault.isNull() ? "never set" : "cleared");
        COrluneLogCapture capture;
        m_spHub->strDefault = strDefault;
        m_spAlerts->messages.clear();
        EditClassroomViewController& editor = Embedded("M");
        editor.defaultBtn()->click();
        EXPECT_TRUE(m_spAlerts->messages.empty());
        EXPECT_EQ(Take(), CallLog{"update M 'Maths' 'secret' 'numbers' 1 0 0"});
        // no default stored yet is how every teacher starts: said, not an error
        EXPECT_EQ(capture.Count("INFO", "EditClassroomViewController onDone default classroom does not exist"),
                  strDefault.isNull() ? 1u : 0u);
        EXPECT_EQ(capture.Count("ERROR", "EditClassroomViewController onDone default classroom does not exist"), 0u);
    }
}

TEST_F(ClassroomEditorTest, ARefusedUpdateIsReported) {
    EditClassroomViewController& editor = Embedded("M");
    m_spHub->bRefuseUpdate = true;
    int nUpdates = 0;
    auto token = m_spCenter->addObserver(EditClassroomViewController::kNotificationUpdateClassroom, nullptr,
                                         [&](const COrluneNotification&) { ++nUpdates; });
    editor.openEnrollmentBtn()->click();
    EXPECT_EQ(Take(), CallLog{"update M 'Maths' 'secret' 'numbers' 0 0 1"});
    ASSERT_EQ(m_spAlerts->messages.size(), 1u);
    EXPECT_EQ(m_spAlerts->messages[0], L("ID_ALERT_CLASSROOM_NOT_SAVED"));
    // the manager checks its no-default alert all the same
    EXPECT_EQ(nUpdates, 1);
}

TEST_F(ClassroomEditorTest, AnUnknownClassroomOrNoHubIsLogged) {
    COrluneLogCapture capture;
    Embedded("gone");
    m_upEditor->setClassroomManagerDelegate(nullptr);
    m_upEditor->setClassroomId("M");
    m_upEditor->loadClassroomData();
    m_upEditor->validateDefaultClassroom();
    EXPECT_EQ(capture.Count("ERROR", "EditClassroomViewController loadClassroomData invalid classroom"), 1u);
    EXPECT_EQ(capture.Count("ERROR",
                            "EditClassroomViewController loadClassroomData invalid "
                            "TeacherClassroomManagerDelegate"),
              1u);
    EXPECT_EQ(capture.Count("ERROR",
                            "EditClassroomViewController validateDefaultClassroom invalid "
                            "TeacherClassroomManagerDelegate"),
              1u);
}

}  // namespace
