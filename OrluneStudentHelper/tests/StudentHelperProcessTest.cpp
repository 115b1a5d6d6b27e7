#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "CStudentHelperTool.h"
#include "OrluneDBusMock.h"
#include "processes/OrluneInstalledPaths.h"
#include "settings/OrluneMachineFile.h"
#include "OrluneUnixSocketListens.h"
#include "StudentHelperTestSupport.h"

using namespace std::chrono_literals;
using orlune::test::CChildProcess;

namespace {

const char* const kSocketActivate = "/usr/bin/systemd-socket-activate";

const char* const kLogin1 = "org.freedesktop.login1";
const char* const kPolkit = "org.freedesktop.PolicyKit1";
const char* const kPolkitPath = "/org/freedesktop/PolicyKit1/Authority";
const char* const kMock = "org.freedesktop.DBus.Mock";

struct CTestUser {
    const char* pszName;
    const char* pszSession;
    uid_t nUid;
};
const CTestUser kSelf{"root", "c0", ::getuid()};
const CTestUser kA{"daemon", "c1", 1};
const CTestUser kB{"bin", "c2", 2};

// The real helper program, started by socket activation on the first
// connection, asking a polkit stand-in and a mock logind on a private bus.
// The "installed student application" is this test program, run by this
// test's user at the console, unless a test says otherwise.
class StudentHelperProcessTest : public CHelperFolderTest {
protected:
    void SetUp() override {
        CHelperFolderTest::SetUp();
        if (::access(kSocketActivate, X_OK) != 0) {
            GTEST_SKIP() << "systemd-socket-activate missing";
        }
        if (!m_bus.Start("logind", kLogin1) || !m_bus.AddTemplate(ORLUNE_POLKIT_STANDIN, kPolkit)) {
            GTEST_SKIP() << m_bus.Why();
        }
        m_strSelf = std::filesystem::read_symlink("/proc/self/exe").string();
        m_strMachineFile = m_folder.string() + COrluneMachineFile::kMachineFilePath;
    }

    void StartHelper(const std::string& strApp) {
        const std::string strSocket = (m_folder / orlune::kStudentHelperService).string();
        // The activator hands the program a bare environment: the mock bus is passed on by name.
        ASSERT_TRUE(m_helper.Start({kSocketActivate, "-l", strSocket, "-E", "DBUS_SYSTEM_BUS_ADDRESS",
                                    std::string("--fdname=") + orlune::kStudentHelperService, ORLUNE_STUDENT_HELPER,
                                    "--run-dir=" + m_folder.string(), "--machine-file-prefix=" + m_folder.string(),
                                    "--student-app=" + strApp, "--minimum-lifetime-ms=0"}));
        // The activator says nothing when it listens: wait for its socket to listen.
        ASSERT_TRUE(RunMainLoopUntil([&] { return orlune::test::UnixSocketListens(strSocket); }, 20s));
        // Open to every user, as the socket unit makes it.
        ::chmod(strSocket.c_str(), 0666);
    }

    // A graphical session of the user, made active.
    void Login(const CTestUser& user) {
        const std::string strPath = std::string("/org/freedesktop/login1/session/") + user.pszSession;
        if (!m_bus.Call(kLogin1, "/org/freedesktop/login1", kMock, "AddSession", "ssusb", user.pszSession, "seat0",
                        user.nUid, user.pszName, 1)) {
            ASSERT_TRUE(m_bus.Call(kLogin1, "/org/freedesktop/login1/seat/seat0", "org.freedesktop.DBus.Properties",
                                   "Set", "ssv", "org.freedesktop.login1.Seat", "ActiveSession", "(so)",
                                   user.pszSession, strPath.c_str()));
        }
        ASSERT_TRUE(m_bus.Call(kLogin1, strPath.c_str(), kMock, "UpdateProperties", "sa{sv}",
                               "org.freedesktop.login1.Session", 2, "Type", "s", "x11", "Class", "s", "user"));
    }

    // One request from a copy of the application run by the user; the
    // response, "noreply" or "(nothing)".
    std::string AskAs(const CTestUser& user, const std::string& strApp, const std::string& strKey,
                      const std::string& strValue, int nTimeoutMs = 5000) {
        CChildProcess client;
        EXPECT_TRUE(client.Start({strApp, "send", m_folder.string(), orlune::kStudentHelperService, strKey, strValue,
                                  std::to_string(nTimeoutMs), "0"},
                                 user.nUid));
        const auto line = client.ReadLine(30s);
        client.Wait();
        if (!line) {
            return "(nothing)";
        }
        return line->rfind("reply ", 0) == 0 ? line->substr(6) : *line;
    }
    void TearDown() override {
        m_helper.Kill();
        XPCManager::CancelService(orlune::kStudentHelperService);
        CHelperFolderTest::TearDown();
    }

    void AllowChanges(bool bAllow) {
        const char* pszAction = CStudentHelperTool::kAction;
        ASSERT_TRUE(bAllow ? m_bus.Call(kPolkit, kPolkitPath, kMock, "SetAllowed", "as", 1, pszAction)
                           : m_bus.Call(kPolkit, kPolkitPath, kMock, "SetAllowed", "as", 0));
    }

    std::optional<std::string> Ask(const std::string& strKey, const std::string& strValue,
                                   std::chrono::milliseconds timeout = 20s) {
        std::optional<std::string> response;
        XPCManager::SendMessage(
            strValue, strKey, orlune::kStudentHelperService, true,
            [&](const COrluneIPCMessage& reply) { response = reply.Get("response").value_or(""); }, timeout);
        return response;
    }

    orlune::test::COrluneDBusMock m_bus;
    CChildProcess m_helper;
    std::string m_strSelf;
};

TEST_F(StudentHelperProcessTest, ActivatedHelperWritesOnlyWhatPolkitAllows) {
    Login(kSelf);
    StartHelper(m_strSelf);
    EXPECT_EQ(Ask("getHelperVersion", "getHelperVersion"), std::optional<std::string>("1.0"));
    AllowChanges(false);
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), std::optional<std::string>("failed"));
    EXPECT_FALSE(std::filesystem::exists(m_strMachineFile));
    AllowChanges(true);
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), std::optional<std::string>("succeded"));
    EXPECT_EQ(COrluneMachineFile::Load(m_strMachineFile).GetInteger("StartupType"), std::optional<std::int64_t>(1));
}

TEST_F(StudentHelperProcessTest, KillEndsTheHelperCleanly) {
    Login(kSelf);
    StartHelper(m_strSelf);
    EXPECT_EQ(Ask("getHelperVersion", ""), std::optional<std::string>("1.0"));
    EXPECT_EQ(Ask("kill", "kill", 300ms), std::nullopt);
    EXPECT_EQ(m_helper.Wait(), 0);
}

// polkit leaves one user's question open (a prompt nobody answers): that user
// cannot open a second one, and everyone else is served meanwhile. Only the
// console user's application is served at all.
TEST_F(StudentHelperProcessTest, AQuestionPolkitLeavesOpenHoldsUpNobody) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to run the application as two users";
    }
    const std::string strApp = (m_folder / "orlune-student").string();
    std::filesystem::copy_file(ORLUNE_IPC_PEER, strApp);
    ::chmod(strApp.c_str(), 0755);
    Login(kA);
    StartHelper(strApp);
    AllowChanges(true);
    ASSERT_TRUE(m_bus.Call(kPolkit, kPolkitPath, kMock, "HangForUids", "ai", 1, static_cast<std::int32_t>(kA.nUid)));

    EXPECT_EQ(AskAs(kB, strApp, "getHelperVersion", "", 500), "noreply");  // not at the console
    CChildProcess waiting;
    ASSERT_TRUE(waiting.Start({strApp, "send", m_folder.string(), orlune::kStudentHelperService,
                               "changeStartupPreferences", "1", "60000", "0"},
                              kA.nUid));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_bus.PolkitChecks().size() == 1; }, 20s));
    EXPECT_EQ(AskAs(kA, strApp, "changeStartupPreferences", "2"), "failed");
    EXPECT_EQ(AskAs(kA, strApp, "getHelperVersion", ""), "1.0");

    Login(kB);
    EXPECT_EQ(AskAs(kB, strApp, "changeStartupPreferences", "0"), "succeded");
    EXPECT_EQ(COrluneMachineFile::Load(m_strMachineFile).GetInteger("StartupType"), std::optional<std::int64_t>(0));
    EXPECT_EQ(AskAs(kA, strApp, "getHelperVersion", "", 500), "noreply");  // left the console
    // The first question is still open; only two were ever asked.
    EXPECT_EQ(waiting.ReadLine(0ms), std::nullopt);
    EXPECT_EQ(m_bus.PolkitChecks().size(), 2u);
}

}  // namespace
