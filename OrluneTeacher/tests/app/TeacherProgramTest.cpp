#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QDBusConnectionInterface>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hub/FakeTeacherCore.h"
#include "OrluneRunChildServing.h"
#include "OrluneSavedEnvironment.h"
#include "OrluneChildProcess.h"
#include "OrluneLogCapture.h"
#include "settings/OrlunePlistDictionary.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSessionBus.h"
#include "app/TeacherPreferences.h"
#include "scripting/TeacherScriptService.h"
#include "XvfbServer.h"

using namespace orlune;
using orlune::test::CChildProcess;

namespace {

// The program as its own process: a private session bus, a home of its own
// and the offscreen platform; the real core, with analytics off.
class TeacherProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (!m_bus.Start())
            GTEST_SKIP() << "no dbus-daemon";
        m_folder = orlune::test::MakeTempFolder("orlune-teacher-program-");
        ASSERT_FALSE(m_folder.empty());
        m_environment.Save({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "QT_QPA_PLATFORM"});
        ::setenv("HOME", (m_folder / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder / "home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_folder / "home/.local/share").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::filesystem::create_directories(m_folder / "home/.config/zelto");
    }
    void TearDown() override {
        m_environment.Restore();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    // Written before the start, as an administrator or an older copy left it.
    void WritePreferences(const std::vector<std::pair<std::string, std::string>>& texts) {
        COrlunePlistDictionary dict;
        dict.SetBool(CTeacherPreferences::kAnalyticsDisabled, true);
        for (const auto& [strKey, strValue] : texts)
            dict.SetString(strKey, strValue);
        std::ofstream(CTeacherPreferences::DefaultPath(), std::ios::binary) << dict.ToXml();
    }

    bool ServiceRegistered() {
        return m_bus.Connection().interface()->isServiceRegistered(TeacherScriptService::kServiceName).value();
    }

    // Runs a program to its end while this loop keeps going; its first line.
    std::pair<std::string, int> Run(const std::vector<std::string>& args) {
        return orlune::test::RunChildServingLoop(args);
    }

    CPrivateSessionBus m_bus;
    std::filesystem::path m_folder;
    orlune::test::CSavedEnvironment m_environment;
};

// Bad preference values are repaired to integers at launch; SIGTERM (here
// while the program may still be asking for a first classroom) ends it with
// status 0 through the two-phase quit.
TEST_F(TeacherProgramTest, SigtermEndsTheProgramWithStatusZeroAndPortsStayIntegers) {
    WritePreferences({{"ConnectorPort", "60010"}, {"DemoPort", "70000"}});
    CChildProcess program;
    ASSERT_TRUE(program.Start({ORLUNE_TEACHER_PROGRAM}));
    CTeacherPreferences preferences(CTeacherPreferences::DefaultPath());
    // The repair comes after the signal handlers: once it is on disk, a
    // SIGTERM is the program's to handle.
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return preferences.GetInteger("DemoPort") == 60003; }, std::chrono::seconds(30)));
    ::kill(program.GetPid(), SIGTERM);
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 0);
    struct CCase {
        const char* pszKey;
        std::int64_t nValue;
    };
    for (const CCase& entry :
         {CCase{"ConnectorPort", 60000}, CCase{"DiscoveryPort", 60001}, CCase{"ThumbnailPort", 60002},
          CCase{"DemoPort", 60003}, CCase{"FileTransferPort", 60005}, CCase{"TempDismissSeconds", 180}}) {
        EXPECT_EQ(preferences.GetInteger(entry.pszKey), entry.nValue) << entry.pszKey;
    }
    EXPECT_EQ(preferences.GetBool(CTeacherPreferences::kAnalyticsDisabled), true);
}

// With a default classroom stored, start-up ends without asking anything:
// the scripting name appears, the client reaches the program, and SIGTERM
// ends it with status 0 and frees the name.
TEST_F(TeacherProgramTest, AStartedProgramAnswersScriptsAndEndsOnSigterm) {
    WritePreferences({});
    {
        // The classroom is made the way the application makes one.
        CFakeCore core;
        auto spHub = TeacherClassroomManager::Create(core.Dependencies(CTeacherPreferences::DefaultPath()));
        ASSERT_FALSE(spHub->newClassroom(QStringLiteral("Maths"), false, {}, {}, true, false, true).isEmpty());
        spHub->uninit();
    }
    CChildProcess program;
    ASSERT_TRUE(program.Start({ORLUNE_TEACHER_PROGRAM}));
    ASSERT_TRUE(RunMainLoopUntil([&] { return ServiceRegistered(); }, std::chrono::seconds(30)));
    EXPECT_EQ(Run({ORLUNE_TEACHER_SCRIPT, "isAT"}), (std::pair<std::string, int>{"false", 0}));
    EXPECT_EQ(Run({ORLUNE_TEACHER_SCRIPT, "XXXX"}), (std::pair<std::string, int>{"Test", 0}));
    ::kill(program.GetPid(), SIGTERM);
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 0);
    EXPECT_FALSE(ServiceRegistered());
}

// The X display goes away under a running program (the session ended, the
// server died): the toolkit ends it at once, and what it leaves behind is
// no leak of ours. Run with a sanitizer, the program writes no report.
TEST_F(TeacherProgramTest, AProgramWhoseDisplayGoesAwayLeavesNoLeakReport) {
    orlune::test::XvfbServer display;
    if (!display.Start("1024x768x24", 30000))
        GTEST_SKIP() << display.Error();
    WritePreferences({});
    {
        CFakeCore core;
        auto spHub = TeacherClassroomManager::Create(core.Dependencies(CTeacherPreferences::DefaultPath()));
        ASSERT_FALSE(spHub->newClassroom(QStringLiteral("Maths"), false, {}, {}, true, false, true).isEmpty());
        spHub->uninit();
    }
    // The program's own display and sanitizer report, for its start only.
    orlune::test::CSavedEnvironment forTheProgram;
    forTheProgram.Save({"DISPLAY", "ASAN_OPTIONS", "QT_QPA_PLATFORM"});
    ::setenv("DISPLAY", display.Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const char* pszOptions = ::getenv("ASAN_OPTIONS");
    const std::string strReport = (m_folder / "sanitizer").string();
    ::setenv("ASAN_OPTIONS",
             ((pszOptions != nullptr ? std::string(pszOptions) + ":" : std::string()) +
              "detect_leaks=1:log_path=" + strReport)
                 .c_str(),
             1);
    CChildProcess program;
    const bool bStarted = program.Start({ORLUNE_TEACHER_PROGRAM});
    forTheProgram.Restore();
    ASSERT_TRUE(bStarted);
    // Its windows are up once its start-up ended.
    ASSERT_TRUE(RunMainLoopUntil([&] { return ServiceRegistered(); }, std::chrono::seconds(30)));
    const pid_t nPid = program.GetPid();
    display.Stop();
    EXPECT_TRUE(program.Wait(std::chrono::seconds(30)).has_value()) << "the program outlived its display";
    std::ifstream file(strReport + "." + std::to_string(nPid));
    const std::string strText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strText, "");
}

}  // namespace
