#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QEvent>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/FakeMainWindowNeighbours.h"
#include "OrluneRunChildServing.h"
#include "OrluneChildProcess.h"
#include "OrluneLogCapture.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSessionBus.h"
#include "grid/StudentCollectionController.h"
#include "hub/TeacherNotifications.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "mainwindow/TeacherMainWindowGridHost.h"
#include "scripting/TeacherScriptController.h"
#include "scripting/TeacherScriptService.h"
#include "scripting/TeacherScriptingCommands.h"

using namespace orlune;
using namespace orlune::test;

namespace {

// The hub as the script commands see it: a classroom list, a new classroom
// per name, and feature switches that change the answers.
class ScriptHub : public FakeHub {
public:
    explicit ScriptHub(CallLog& log) : FakeHub(log), m_log(log) {}

    void AddClassroom(const QString& strId, const QString& strName) {
        known.insert(strId);
        list.push_back(
            QVariantMap{{QStringLiteral("ClassroomGUID"), strId}, {QStringLiteral("ClassroomName"), strName}});
    }

    QString newClassroom(const QString& strName, bool bUsePassword, const QString&, const QString&, bool bDefault,
                         bool bGlobal, bool bOpen) override {
        m_log.push_back("newClassroom " + Str(strName) + " " + std::to_string(bUsePassword) + std::to_string(bDefault) +
                        std::to_string(bGlobal) + std::to_string(bOpen));
        if (bRefuseNew)
            return QString();
        const QString strId = QStringLiteral("new-%1").arg(++m_nMade);
        AddClassroom(strId, strName);
        return strId;
    }
    void setBlankScreenActive(bool b) override {
        FakeHub::setBlankScreenActive(b);
        Switch(bAttention, b);
    }
    void setBlockWebActive(bool b) override {
        FakeHub::setBlockWebActive(b);
        Switch(bLockWeb, b);
    }
    void setLiveViewActive(bool b) override {
        FakeHub::setLiveViewActive(b);
        Switch(bLiveView, b);
    }

    bool bRefuseNew = false;
    // As the features do when nobody is connected: a start changes nothing.
    bool bRefuseStarts = false;

private:
    void Switch(bool& bState, bool bOn) const {
        if (!bOn || !bRefuseStarts)
            bState = bOn;
    }

    CallLog& m_log;
    int m_nMade = 0;
};

QVariantMap Member(int n) {
    return {{QStringLiteral("StudentID"), QStringLiteral("s%1").arg(n)},
            {QStringLiteral("StudentName"), QStringLiteral("Student %1").arg(n)},
            {QStringLiteral("StudentIsAddedByTeacher"), true}};
}

// A private session bus per test, the real main window and grid around a
// recording hub, and the script controller behind the bus object.
class TeacherScriptBusTest : public testing::Test {
protected:
    void SetUp() override {
        if (!m_bus.Start())
            GTEST_SKIP() << "no dbus-daemon";
        TeacherMainWindowController::CDependencies deps;
        deps.spCenter = m_spCenter;
        deps.spGrid = m_spGrid;
        deps.spBrowser = std::make_shared<FakeBrowser>(m_log);
        deps.spDisplayChooser = std::make_shared<FakeDisplayChooser>(m_log);
        deps.spAlertPresenter = std::make_shared<ScriptedAlertPresenter>(m_log);
        m_upWindow = std::make_unique<TeacherMainWindowController>(std::move(deps));
        m_upWindow->setClassroomActionsDelegate(m_spHub);
        m_upWindow->setClassroomManagerDelegate(m_spHub);
        m_spGrid->setHost(std::make_shared<TeacherMainWindowGridHost>(m_upWindow.get()));
        m_upController = std::make_unique<TeacherScriptController>([this] { return m_nDisplays; });
        m_upController->setClassroomActionsDelegate(m_spHub);
        m_upController->setClassroomManagerDelegate(m_spHub);
        m_upController->setMainWindowController(m_upWindow.get());
        m_upService = std::make_unique<TeacherScriptService>([this](const QString& strCode,
                                                                    const std::optional<QString>& strArgument) {
            return TeacherScriptingCommands::performDefaultImplementation(m_upController.get(), strCode, strArgument);
        });
    }
    void TearDown() override {
        m_upService.reset();
        m_upWindow.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Register() { ASSERT_TRUE(m_upService->Register(m_bus.Connection())); }

    // The reply to Command, or the D-Bus error's name in brackets.
    QVariant Call(const QString& strCode, const QStringList& argument = {}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(TeacherScriptService::kServiceName, TeacherScriptService::kObjectPath,
                                           TeacherScriptService::kInterface, QStringLiteral("Command"));
        call << strCode << argument;
        // The service lives in this process: the reply needs the event loop.
        QDBusPendingCall pending = m_bus.Connection().asyncCall(call);
        RunMainLoopUntil([&] { return pending.isFinished(); });
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("[%1]").arg(reply.errorName());
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }
    QVariant Call(const char* pszCode, const char* pszArgument) {
        return Call(QString::fromLatin1(pszCode), QStringList{QString::fromUtf8(pszArgument)});
    }

    // Runs the command-line client while this loop serves the bus: its
    // first output line and exit status.
    std::pair<std::string, int> RunClient(const std::vector<std::string>& args) {
        std::vector<std::string> argv{ORLUNE_TEACHER_SCRIPT};
        argv.insert(argv.end(), args.begin(), args.end());
        return orlune::test::RunChildServingLoop(argv);
    }

    void AddStudents(int nCount) {
        for (int n = 0; n < nCount; ++n)
            m_spGrid->addStudentInClassGUI(Member(n));
    }
    QList<int> Selection() const { return m_spGrid->thumbnailsColView()->selectionIndexes(); }
    // The hub calls that act on the classroom (sizes and selections left out).
    CallLog Actions() const {
        CallLog out;
        std::copy_if(m_log.begin(), m_log.end(), std::back_inserter(out), [](const std::string& strEntry) {
            return strEntry.rfind("setThumbnailSize", 0) != 0 && strEntry.rfind("setStudentIsSelected", 0) != 0;
        });
        return out;
    }

    CPrivateSessionBus m_bus;
    CallLog m_log;
    std::shared_ptr<COrluneNotificationCenter> m_spCenter = COrluneNotificationCenter::Create();
    std::shared_ptr<ScriptHub> m_spHub = std::make_shared<ScriptHub>(m_log);
    std::shared_ptr<StudentCollectionController> m_spGrid = StudentCollectionController::Create(m_spCenter);
    std::unique_ptr<TeacherMainWindowController> m_upWindow;
    std::unique_ptr<TeacherScriptController> m_upController;
    std::unique_ptr<TeacherScriptService> m_upService;
    int m_nDisplays = 2;
};

TEST_F(TeacherScriptBusTest, BeforeTheNameIsTakenTheServiceIsUnknown) {
    EXPECT_EQ(Call(QStringLiteral("isAT")), QStringLiteral("[org.freedesktop.DBus.Error.ServiceUnknown]"));
    Register();
    EXPECT_EQ(Call(QStringLiteral("isAT")), QVariant(false));
}

TEST_F(TeacherScriptBusTest, StartClassFindsMakesOrStartsTheOpenClassroom) {
    Register();
    m_spHub->AddClassroom(QStringLiteral("g-maths"), QStringLiteral("Maths"));

    // An existing name, exactly: the open starts it, nothing starts it again.
    EXPECT_EQ(Call("CLON", "Maths"), QVariant(true));
    EXPECT_EQ(Actions(), (CallLog{"openClassroom g-maths 0"}));
    m_log.clear();

    // Another case is another classroom: made open to enrolment, not default.
    EXPECT_EQ(Call("CLON", "maths"), QVariant(true));
    EXPECT_EQ(Actions(), (CallLog{"newClassroom maths 0001", "openClassroom new-1 0"}));
    EXPECT_EQ(m_upWindow->getCurrentClassroomId(), QStringLiteral("new-1"));
    m_log.clear();

    // A new name.
    EXPECT_EQ(Call("CLON", "Physics 4b"), QVariant(true));
    EXPECT_EQ(Actions(), (CallLog{"newClassroom Physics 4b 0001", "openClassroom new-2 0"}));
    m_log.clear();

    // No name: the open classroom starts, nothing is opened.
    EXPECT_EQ(Call(QStringLiteral("CLON")), QVariant(true));
    EXPECT_EQ(Actions(), (CallLog{"startClassroom new-2"}));
    m_log.clear();

    // An empty name, or a classroom the hub could not make: nothing happens.
    EXPECT_EQ(Call("CLON", ""), QVariant(false));
    m_spHub->bRefuseNew = true;
    EXPECT_EQ(Call("CLON", "Art"), QVariant(false));
    EXPECT_EQ(Actions(), (CallLog{"newClassroom Art 0001"}));
    EXPECT_EQ(m_upWindow->getCurrentClassroomId(), QStringLiteral("new-2"));
}

TEST_F(TeacherScriptBusTest, StartClassWhileAClassRunsEndsItFirstAndAnswersWhatTheCoreDid) {
    namespace tn = teacher_notifications;
    Register();
    m_spHub->AddClassroom(QStringLiteral("g-maths"), QStringLiteral("Maths"));
    m_spHub->AddClassroom(QStringLiteral("g-chem"), QStringLiteral("Chem"));
    const auto setState = [&](ClassroomState eState) {
        m_spCenter->post(tn::kClassroomStateChanged, m_spHub.get(),
                         {{tn::kClassroomState, static_cast<unsigned>(eState)}});
    };
    m_upWindow->setCurrentClassroomId(QStringLiteral("g-maths"));

    struct CCase {
        ClassroomState eState;
        const char* pszName;  // null: no name
        bool bRefused;
        bool bAnswer;
        CallLog expected;
    };
    const CCase cases[] = {
        // Another classroom while one runs or starts: it ends first.
        {eStarted, "Chem", false, true, {"openClassroom g-chem 1"}},
        {eStarting, "Chem", false, true, {"openClassroom g-chem 1"}},
        // A class still ending is let end before another classroom opens,
        // or before its own classroom opens again.
        {eStopping, "Chem", false, true, {"openClassroom g-chem 1"}},
        {eStopping, "Maths", false, true, {"openClassroom g-maths 1"}},
        // The core refused: the answer says so.
        {eStarted, "Chem", true, false, {"openClassroom g-chem 1"}},
        {eStopped, "Chem", true, false, {"openClassroom g-chem 0"}},
        {eStopped, nullptr, true, false, {"startClassroom g-maths"}},
        // The running classroom itself, or no name while one runs: nothing
        // is started again.
        {eStarted, "Maths", false, true, {}},
        {eStarted, nullptr, false, true, {}},
    };
    for (const CCase& oneCase : cases) {
        m_upWindow->setCurrentClassroomId(QStringLiteral("g-maths"));
        setState(oneCase.eState);
        m_spHub->bRefuseClassStarts = oneCase.bRefused;
        m_log.clear();
        const QVariant answer = oneCase.pszName ? Call("CLON", oneCase.pszName) : Call(QStringLiteral("CLON"));
        EXPECT_EQ(answer, QVariant(oneCase.bAnswer))
            << oneCase.eState << " " << (oneCase.pszName ? oneCase.pszName : "");
        EXPECT_EQ(Actions(), oneCase.expected) << oneCase.eState << " " << (oneCase.pszName ? oneCase.pszName : "");
    }
}

TEST_F(TeacherScriptBusTest, FeatureCommandsPassOnOnlyWhatChangesTheState) {
    Register();
    EXPECT_EQ(Call(QStringLiteral("ATON")), QVariant(true));
    EXPECT_EQ(Actions(), (CallLog{"setBlankScreenActive 1"}));
    EXPECT_EQ(Call(QStringLiteral("ATON")), QVariant(true));
    EXPECT_EQ(Actions().size(), 1u) << "the second ATON changes nothing";
    EXPECT_EQ(Call(QStringLiteral("isAT")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("ATOF")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("isAT")), QVariant(false));
    m_log.clear();

    // No demo runs: stopping it answers true and does nothing.
    EXPECT_EQ(Call(QStringLiteral("DEOF")), QVariant(true));
    EXPECT_TRUE(Actions().empty());

    EXPECT_EQ(Call(QStringLiteral("LWON")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("LVON")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("isLV")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("isLW")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("LVOF")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("ALOF")), QVariant(true));
    EXPECT_EQ(Actions(), (CallLog{"setBlockWebActive 1", "setLiveViewActive 1", "setLiveViewActive 0", "stop"}));
    m_log.clear();

    // A running full-screen demo: the same start changes nothing, a windowed
    // one is the toolbar's switch (which needs a started classroom).
    m_spHub->bFullScreenDemo = true;
    EXPECT_EQ(Call("DEFS", "1"), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("isD ")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("isDF")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("isDW")), QVariant(false));
    EXPECT_TRUE(Actions().empty());
}

TEST_F(TeacherScriptBusTest, AStartThatDidNotTakeAnswersFalse) {
    Register();
    m_spHub->bRefuseStarts = true;
    for (const char* pszCode : {"ATON", "LWON", "LVON"}) {
        SCOPED_TRACE(pszCode);
        EXPECT_EQ(Call(QString::fromLatin1(pszCode)), QVariant(false));
    }
    EXPECT_EQ(Actions(), (CallLog{"setBlankScreenActive 1", "setBlockWebActive 1", "setLiveViewActive 1"}));
    for (const char* pszCode : {"isAT", "isLW", "isLV"}) {
        SCOPED_TRACE(pszCode);
        EXPECT_EQ(Call(QString::fromLatin1(pszCode)), QVariant(false));
    }
    // A demo needs a started class, which this window has not: nothing starts.
    EXPECT_EQ(Call("DEFS", "0"), QVariant(false));
    EXPECT_EQ(Call("DEWN", "0"), QVariant(false));
    EXPECT_EQ(Call(QStringLiteral("isD ")), QVariant(false));
    // Once the features take it, the same command answers true.
    m_spHub->bRefuseStarts = false;
    EXPECT_EQ(Call(QStringLiteral("ATON")), QVariant(true));
    EXPECT_EQ(Call(QStringLiteral("ATOF")), QVariant(true));
}

TEST_F(TeacherScriptBusTest, SelectionsFollowTheGridPositions) {
    Register();
    // No student yet: nothing to select.
    EXPECT_EQ(Call(QStringLiteral("SELA")), QVariant(false));
    AddStudents(5);

    EXPECT_EQ(Call("SELI", "2, 0,7"), QVariant(true));
    EXPECT_EQ(Selection(), (QList<int>{0, 2}));
    for (const char* pszArgument : {"9", "-1", "abc", "", " , "}) {
        SCOPED_TRACE(pszArgument);
        EXPECT_EQ(Call("SELI", pszArgument), QVariant(false));
        EXPECT_EQ(Selection(), (QList<int>{0, 2})) << "the old selection stays";
    }
    EXPECT_EQ(Call(QStringLiteral("SELI")), QVariant(false));
    // Unreadable pieces are skipped, the readable ones still count.
    EXPECT_EQ(Call("SELI", "x,4"), QVariant(true));
    EXPECT_EQ(Selection(), (QList<int>{4}));

    EXPECT_EQ(Call(QStringLiteral("SELA")), QVariant(true));
    EXPECT_EQ(Selection(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Call(QStringLiteral("DSEL")), QVariant(true));
    EXPECT_TRUE(Selection().isEmpty());
}

TEST_F(TeacherScriptBusTest, DisplaysAndUnknownCodes) {
    Register();
    const QVariant displays = Call(QStringLiteral("DISP"));
    EXPECT_EQ(displays.typeId(), QMetaType::Int);
    EXPECT_EQ(displays, QVariant(2));
    for (const char* pszCode : {"XXXX", "isD", "CLONX", "aton", ""}) {
        SCOPED_TRACE(pszCode);
        EXPECT_EQ(Call(QString::fromLatin1(pszCode)), QVariant(QStringLiteral("Test")));
    }
}

TEST_F(TeacherScriptBusTest, LogLinesCarryTheOperationAndItsOutcome) {
    Register();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    Call(QStringLiteral("ATON"));
    Call(QStringLiteral("ATON"));
    Call(QStringLiteral("DEOF"));
    Call(QStringLiteral("isAT"));
    m_upWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Call(QStringLiteral("LWOF"));
    EXPECT_EQ(capture.Count("INFO", "TeacherScriptController -onStartAttention"), 1u);
    EXPECT_EQ(capture.Count("INFO", "TeacherScriptController -onStartAttention already started"), 1u);
    EXPECT_EQ(capture.Count("INFO", "TeacherScriptController -onStopDemo demo was already stopped"), 1u);
    EXPECT_EQ(capture.Count("INFO", "TeacherScriptController -isAttentionStarted returned 1"), 1u);
    EXPECT_EQ(capture.Count("ERROR", "TeacherScriptController -onStopLockWeb null MainWindowController"), 1u);
}

TEST_F(TeacherScriptBusTest, WithoutTheMainWindowCommandsAnswerFalseAndQuestionsStillAnswer) {
    Register();
    AddStudents(2);
    m_spHub->bAttention = true;
    m_upWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char* pszCode : {"CLON", "CLOF", "DEFS", "DEWN", "DEOF", "ATON", "ATOF", "LWON", "LWOF", "LVON", "LVOF",
                                "ALOF", "SELA", "DSEL"}) {
        SCOPED_TRACE(pszCode);
        EXPECT_EQ(Call(QString::fromLatin1(pszCode)), QVariant(false));
    }
    EXPECT_EQ(Call("SELI", "0"), QVariant(false));
    EXPECT_EQ(Call(QStringLiteral("isAT")), QVariant(true));
    EXPECT_TRUE(Actions().empty());
}

TEST_F(TeacherScriptBusTest, WithoutTheControllerThereIsNoAnswer) {
    m_upController.reset();
    Register();
    EXPECT_EQ(Call(QStringLiteral("isAT")), QStringLiteral("[org.freedesktop.DBus.Error.Failed]"));
}

TEST_F(TeacherScriptBusTest, TheCommandLinePrintsTheAnswer) {
    Register();
    AddStudents(3);
    m_spHub->bLockWeb = true;
    struct CCase {
        std::vector<std::string> args;
        std::string strPrinted;
    };
    const CCase cases[] = {
        {{"isLW"}, "true"}, {{"isD "}, "false"}, {{"DISP"}, "2"}, {{"XXXX"}, "Test"}, {{"SELI", "1, 2"}, "true"},
    };
    for (const CCase& entry : cases) {
        SCOPED_TRACE(entry.args.front());
        const auto [strLine, nExit] = RunClient(entry.args);
        EXPECT_EQ(strLine, entry.strPrinted);
        EXPECT_EQ(nExit, 0);
    }
    EXPECT_EQ(Selection(), (QList<int>{1, 2}));
    EXPECT_EQ(RunClient({}).second, 2);
    m_upService.reset();
    EXPECT_EQ(RunClient({"isLW"}).second, 1);
}

}  // namespace
