#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <filesystem>

#include "app/AppFixture.h"
#include "OrluneRunChildServing.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSavedEnvironment.h"
#include "OrluneSessionBus.h"
#include "windows/StudentMainWindowController.h"
#include "scripting/StudentScriptService.h"

using namespace orlune;
using orlune::test::CChildProcess;

namespace {

class StudentScriptBusTest : public testing::Test {
protected:
    void SetUp() override {
        if (!m_bus.Start()) {
            GTEST_SKIP() << "no dbus-daemon";
        }
    }

    // Runs a program while this process's event loop keeps serving the bus;
    // its first output line, or "(none)".
    std::string RunChild(const std::vector<std::string>& args, int* pExit = nullptr) {
        auto [strLine, nExit] = orlune::test::RunChildServingLoop(args);
        if (pExit != nullptr) {
            *pExit = nExit;
        }
        return strLine;
    }

    QVariant Call(const QString& strCode, const QString& strArgument = {}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(CStudentScriptService::kServiceName, CStudentScriptService::kObjectPath,
                                           CStudentScriptService::kInterface, "Command");
        call << strCode << strArgument;
        // The service lives in this process: the reply needs the event loop.
        QDBusPendingCall pending = m_bus.Connection().asyncCall(call);
        RunMainLoopUntil([&] { return pending.isFinished(); });
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return QStringLiteral("(error)");
        }
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }

    CPrivateSessionBus m_bus;
};

TEST_F(StudentScriptBusTest, CommandsAnswerTheSameDirectlyAndThroughTheCommandLine) {
    CAppFixture fixture;
    fixture.WriteMachineFile(2, true);
    int nDemo = 2;
    std::int64_t nOption = 1;
    auto setup = fixture.Setup();
    CStudentFeatureStates states;
    states.demoState = [&] { return nDemo; };
    states.demoOption = [&] { return nOption; };
    states.attentionState = [] { return 0; };
    states.lockWebState = [] { return 2; };
    states.liveViewState = [] { return 1; };
    setup.featureStates = states;
    CStudentAppDelegate& delegate = fixture.Launch(std::move(setup));
    ASSERT_TRUE(delegate.registerScripting(m_bus.Connection()));

    struct CCase {
        const char* pszCode;
        QVariant direct;
        const char* pszPrinted;
    };
    const CCase cases[] = {
        {"isD ", true, "true"},   {"isDW", true, "true"},     {"isDF", false, "false"},  {"isAT", false, "false"},
        {"isLW", true, "true"},   {"isLV", false, "false"},   {"isCO", false, "false"},  {"isd ", QString(""), ""},
        {"isD", QString(""), ""}, {"isDWX", QString(""), ""}, {"CLDC", QString(""), ""},
    };
    for (const CCase& entry : cases) {
        SCOPED_TRACE(entry.pszCode);
        EXPECT_EQ(Call(QString::fromLatin1(entry.pszCode)), entry.direct);
        int nExit = -1;
        EXPECT_EQ(RunChild({ORLUNE_STUDENT_SCRIPT, entry.pszCode}, &nExit), entry.pszPrinted);
        EXPECT_EQ(nExit, 0);
    }
    // The demo switches to full screen between two questions.
    nOption = 0;
    EXPECT_EQ(RunChild({ORLUNE_STUDENT_SCRIPT, "isDF"}), "true");
}

TEST_F(StudentScriptBusTest, ReopenAndBringToFrontFromAnotherProcessShowTheWindow) {
    CAppFixture fixture;
    fixture.WriteMachineFile(2, true);
    CStudentAppDelegate& delegate = fixture.Launch();
    ASSERT_TRUE(delegate.registerScripting(m_bus.Connection()));
    ASSERT_NE(delegate.mainWindow(), nullptr);

    delegate.mainWindow()->hide();
    int nExit = -1;
    RunChild({ORLUNE_STUDENT_SCRIPT, "--reopen"}, &nExit);
    EXPECT_EQ(nExit, 0);
    EXPECT_TRUE(delegate.mainWindow()->isVisible());

    delegate.mainWindow()->hide();
    RunChild({ORLUNE_STUDENT_SCRIPT, "--bring-to-front"}, &nExit);
    EXPECT_EQ(nExit, 0);
    EXPECT_TRUE(RunMainLoopUntil([&] { return delegate.mainWindow()->isVisible(); }));
}

TEST_F(StudentScriptBusTest, TheCommandLineFailsWithoutTheApplication) {
    int nExit = -1;
    RunChild({ORLUNE_STUDENT_SCRIPT, "isCO"}, &nExit);
    EXPECT_EQ(nExit, 1);
    RunChild({ORLUNE_STUDENT_SCRIPT}, &nExit);
    EXPECT_EQ(nExit, 2);
}

// --- the program ------------------------------------------------------------

class StudentProgramTest : public StudentScriptBusTest {
protected:
    void SetUp() override {
        StudentScriptBusTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const auto& folder = m_fixture.m_folder;
        std::filesystem::create_directories(folder / "home");
        std::filesystem::create_directories(folder / "run");
        std::filesystem::create_directories(folder / "prefix/etc/orlune");
        m_environment.Save(
            {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "QT_QPA_PLATFORM", "DBUS_SYSTEM_BUS_ADDRESS"});
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "home/.config").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // No logind for the program: it must go on without one.
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    }
    void TearDown() override { m_environment.Restore(); }

    void WriteMachineFile(int nType) {
        COrlunePlistDictionary dict;
        dict.SetUnsigned("StartupType", static_cast<std::uint64_t>(nType));
        dict.SetBool("AllowOpenEnrollment", true);
        COrluneMachineFile::Save((m_fixture.m_folder / "prefix/etc/orlune/com.zelto.orlune-student.plist").string(),
                                 dict);
    }

    // The program, its standard error joined to its output.
    bool StartProgram(CChildProcess& child) {
        return child.Start({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", ORLUNE_STUDENT_PROGRAM, "--no-core",
                            "--machine-file-prefix=" + (m_fixture.m_folder / "prefix").string()});
    }

    // Reads output lines until one holds the fragment; false at the end of
    // the output or after the watchdog.
    static bool ReadUntil(CChildProcess& child, const std::string& strFragment) {
        while (auto line = child.ReadLine()) {
            if (line->find(strFragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    bool WaitForService() {
        return RunMainLoopUntil([&] {
            return m_bus.Connection().interface()->isServiceRegistered(CStudentScriptService::kServiceName).value();
        });
    }

    CAppFixture m_fixture;
    orlune::test::CSavedEnvironment m_environment;
};

TEST_F(StudentProgramTest, ASecondStartQuitsAtOnceAndAStartAfterAKillTakesOver) {
    WriteMachineFile(2);
    CChildProcess first;
    ASSERT_TRUE(StartProgram(first));
    ASSERT_TRUE(WaitForService());

    CChildProcess second;
    ASSERT_TRUE(StartProgram(second));
    EXPECT_TRUE(ReadUntil(second, "Application will quit."));
    EXPECT_EQ(second.Wait(), 0);

    first.Kill();
    ASSERT_TRUE(RunMainLoopUntil([&] {
        return !m_bus.Connection().interface()->isServiceRegistered(CStudentScriptService::kServiceName).value();
    }));
    CChildProcess third;
    ASSERT_TRUE(StartProgram(third));
    EXPECT_TRUE(WaitForService());
    ::kill(third.GetPid(), SIGTERM);
    EXPECT_EQ(third.Wait(), 128 + SIGTERM);
}

TEST_F(StudentProgramTest, TypeZeroIgnoresTermAndQuitWhileOtherTypesDie) {
    WriteMachineFile(0);
    CChildProcess program;
    ASSERT_TRUE(StartProgram(program));
    ASSERT_TRUE(WaitForService());
    for (int nSignal : {SIGTERM, SIGQUIT}) {
        ::kill(program.GetPid(), nSignal);
        ASSERT_TRUE(ReadUntil(program, "signal " + std::to_string(nSignal) + " ignored"));
    }
    // Still serving after both.
    EXPECT_EQ(Call("isCO"), QVariant(false));
    EXPECT_FALSE(program.Wait(std::chrono::milliseconds(0)).has_value());
    program.Kill();

    for (int nType : {1, 2}) {
        WriteMachineFile(nType);
        CChildProcess other;
        ASSERT_TRUE(StartProgram(other));
        ASSERT_TRUE(WaitForService());
        ::kill(other.GetPid(), SIGTERM);
        EXPECT_EQ(other.Wait(), 128 + SIGTERM);
        ASSERT_TRUE(RunMainLoopUntil([&] {
            return !m_bus.Connection().interface()->isServiceRegistered(CStudentScriptService::kServiceName).value();
        }));
    }
}

TEST_F(StudentProgramTest, WithoutDisplayTheProgramEndsWithStatusTwo) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    m_environment.Save({"DISPLAY"});
    ::setenv("DISPLAY", ":197", 1);
    CChildProcess program;
    ASSERT_TRUE(StartProgram(program));
    EXPECT_TRUE(ReadUntil(program, "No X display"));
    EXPECT_EQ(program.Wait(), 2);
}

}  // namespace
