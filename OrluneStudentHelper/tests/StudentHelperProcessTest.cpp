#include <gtest/gtest.h>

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
#include "StudentHelperTestSupport.h"

using namespace std::chrono_literals;
using orlune::test::CChildProcess;

namespace {

const char* const kSocketActivate = "/usr/bin/systemd-socket-activate";

// The real helper program, started by socket activation on the first
// connection, asking a mock polkit on a private bus. The "installed student
// application" is this test program.
class StudentHelperProcessTest : public CHelperFolderTest {
protected:
    void SetUp() override {
        CHelperFolderTest::SetUp();
        if (::access(kSocketActivate, X_OK) != 0) {
            GTEST_SKIP() << "systemd-socket-activate missing";
        }
        if (!m_bus.Start("polkitd", "org.freedesktop.PolicyKit1")) {
            GTEST_SKIP() << m_bus.Why();
        }
        m_strSelf = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string strSocket = (m_folder / orlune::kStudentHelperService).string();
        // The activator hands the program a bare environment: the mock bus is passed on by name.
        ASSERT_TRUE(m_helper.Start({kSocketActivate, "-l", strSocket, "-E", "DBUS_SYSTEM_BUS_ADDRESS",
                                    std::string("--fdname=") + orlune::kStudentHelperService, ORLUNE_STUDENT_HELPER,
                                    "--run-dir=" + m_folder.string(), "--machine-file-prefix=" + m_folder.string(),
                                    "--student-app=" + m_strSelf, "--minimum-lifetime-ms=0"}));
        // The activator says nothing when it listens: wait for its socket.
        ASSERT_TRUE(RunMainLoopUntil([&] { return std::filesystem::exists(strSocket); }, 20s));
        m_strMachineFile = m_folder.string() + COrluneMachineFile::kMachineFilePath;
    }
    void TearDown() override {
        m_helper.Kill();
        XPCManager::CancelService(orlune::kStudentHelperService);
        CHelperFolderTest::TearDown();
    }

    void AllowChanges(bool bAllow) {
        const char* pszAction = CStudentHelperTool::kAction;
        ASSERT_TRUE(bAllow ? m_bus.Call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                        "org.freedesktop.DBus.Mock", "SetAllowed", "as", 1, pszAction)
                           : m_bus.Call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                        "org.freedesktop.DBus.Mock", "SetAllowed", "as", 0));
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

}  // namespace

TEST_F(StudentHelperProcessTest, ActivatedHelperWritesOnlyWhatPolkitAllows) {
    EXPECT_EQ(Ask("getHelperVersion", "getHelperVersion"), std::optional<std::string>("1.0"));
    AllowChanges(false);
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), std::optional<std::string>("failed"));
    EXPECT_FALSE(std::filesystem::exists(m_strMachineFile));
    AllowChanges(true);
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), std::optional<std::string>("succeded"));
    EXPECT_EQ(COrluneMachineFile::Load(m_strMachineFile).GetInteger("StartupType"), std::optional<std::int64_t>(1));
}

TEST_F(StudentHelperProcessTest, KillEndsTheHelperCleanly) {
    EXPECT_EQ(Ask("getHelperVersion", ""), std::optional<std::string>("1.0"));
    EXPECT_EQ(Ask("kill", "kill", 300ms), std::nullopt);
    EXPECT_EQ(m_helper.Wait(), 0);
}
