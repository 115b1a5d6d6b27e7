#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "CStudentHelperTool.h"
#include "OrluneChildProcess.h"
#include "OrluneDBusMock.h"
#include "processes/OrluneInstalledPaths.h"
#include "settings/OrluneMachineFile.h"
#include "OrluneSystemdUserManager.h"
#include "StudentHelperTestSupport.h"

using namespace std::chrono_literals;

namespace {

// The helper's idle time in these tests.
constexpr std::chrono::milliseconds kIdleTime{2000};

// The package's socket and service units, their paths pointed at the build
// and a temporary folder, under a service manager of the test's own.
class StudentHelperUnitsTest : public CHelperFolderTest {
protected:
    void SetUp() override {
        CHelperFolderTest::SetUp();
        // The helper serves the user at the console: this test's own.
        if (!StartConsoleOf(m_bus, ::getuid()) || !m_bus.AddTemplate("polkitd", "org.freedesktop.PolicyKit1")) {
            GTEST_SKIP() << m_bus.Why();
        }
        if (!m_manager.Start(m_folder)) {
            GTEST_SKIP() << m_manager.Why();
        }
        const std::string strSelf = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::filesystem::path data(ORLUNE_HELPER_DATA);
        const auto replace = orlune::test::COrluneSystemdUserManager::WithoutUnreachableConfinement({
            {"/run/orlune", m_folder.string()},
            {"/usr/libexec/orlune/orlune-studenthelper",
             std::string(ORLUNE_STUDENT_HELPER) + " --run-dir=" + m_folder.string() +
                 " --machine-file-prefix=" + m_folder.string() + " --student-app=" + strSelf +
                 " --minimum-lifetime-ms=0" + " --idle-time-ms=" + std::to_string(kIdleTime.count())},
            // The machine file lies in the test's folder.
            {"ReadWritePaths=-/etc/orlune", "ReadWritePaths=-" + m_folder.string()},
        });
        ASSERT_TRUE(m_manager.InstallUnit(data / "orlune-studenthelper.socket", replace));
        ASSERT_TRUE(m_manager.InstallUnit(data / "orlune-studenthelper.service", replace));
        ASSERT_EQ(m_manager.Systemctl({"set-environment", "DBUS_SYSTEM_BUS_ADDRESS=" + m_bus.Address()}), 0);
        // A sanitizer build's leak check traces the ending process's threads
        // with ptrace, which the unit's system call filter refuses: the helper
        // would never end. It is checked for leaks in the other tests.
        const char* pszAsan = ::getenv("ASAN_OPTIONS");
        ASSERT_EQ(
            m_manager.Systemctl({"set-environment",
                                 "ASAN_OPTIONS=" + std::string(pszAsan != nullptr ? pszAsan : "") + ":detect_leaks=0"}),
            0);
        m_strMachineFile = m_folder.string() + COrluneMachineFile::kMachineFilePath;
    }
    void TearDown() override {
        XPCManager::CancelService(orlune::kStudentHelperService);
        CHelperFolderTest::TearDown();
    }

    std::optional<std::string> Ask(const std::string& strKey, const std::string& strValue,
                                   std::chrono::milliseconds timeout = 30s) {
        std::optional<std::string> response;
        XPCManager::SendMessage(
            strValue, strKey, orlune::kStudentHelperService, true,
            [&](const COrluneIPCMessage& reply) { response = reply.Get("response").value_or(""); }, timeout);
        return response;
    }

    orlune::test::COrluneDBusMock m_bus;
    orlune::test::COrluneSystemdUserManager m_manager;
};

TEST_F(StudentHelperUnitsTest, SocketActivatesTheHelperWhichEndsCleanlyAndComesBack) {
    ASSERT_EQ(m_manager.Systemctl({"start", "orlune-studenthelper.socket"}), 0);
    EXPECT_EQ(m_manager.Property("orlune-studenthelper.service", "ActiveState"), "inactive");
    EXPECT_EQ(Ask("getHelperVersion", "getHelperVersion"), std::optional<std::string>("1.0"));
    EXPECT_EQ(m_manager.Property("orlune-studenthelper.service", "ActiveState"), "active")
        << m_manager.Property("orlune-studenthelper.service", "Result") << " status "
        << m_manager.Property("orlune-studenthelper.service", "ExecMainStatus");

    ASSERT_TRUE(m_bus.Call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                           "org.freedesktop.DBus.Mock", "SetAllowed", "as", 1, CStudentHelperTool::kAction));
    EXPECT_EQ(Ask("changeStartupPreferences", "2"), std::optional<std::string>("succeded"));
    EXPECT_EQ(COrluneMachineFile::Load(m_strMachineFile).GetInteger("StartupType"), std::optional<std::int64_t>(2));

    EXPECT_EQ(Ask("kill", "kill", 300ms), std::nullopt);
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return m_manager.Property("orlune-studenthelper.service", "ActiveState") == "inactive"; }, 30s));
    EXPECT_EQ(m_manager.Property("orlune-studenthelper.service", "Result"), "success");
    EXPECT_EQ(m_manager.Property("orlune-studenthelper.socket", "ActiveState"), "active");
    // The next request starts it again.
    EXPECT_EQ(Ask("getHelperVersion", ""), std::optional<std::string>("1.0"));

    ASSERT_EQ(m_manager.Systemctl({"stop", "orlune-studenthelper.socket", "orlune-studenthelper.service"}), 0);
    EXPECT_EQ(m_manager.Property("orlune-studenthelper.service", "Result"), "success");
    EXPECT_FALSE(std::filesystem::exists(m_folder / orlune::kStudentHelperService));
}

// Once no peer is connected and nothing is pending, the helper ends after its
// idle time, whether the last request was accepted or refused, and the next
// request starts it again.
TEST_F(StudentHelperUnitsTest, TheHelperEndsWhenIdleAndTheNextRequestStartsItAgain) {
    ASSERT_EQ(m_manager.Systemctl({"start", "orlune-studenthelper.socket"}), 0);
    ASSERT_TRUE(m_bus.Call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                           "org.freedesktop.DBus.Mock", "SetAllowed", "as", 1, CStudentHelperTool::kAction));
    const auto isActive = [&] { return m_manager.Property("orlune-studenthelper.service", "ActiveState") == "active"; };
    const auto isInactive = [&] {
        return m_manager.Property("orlune-studenthelper.service", "ActiveState") == "inactive";
    };
    const struct {
        const char* pszName;
        bool bAccepted;
    } kCases[] = {{"after an accepted change", true}, {"after a refused request", false}, {"again", true}};
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        // No connection ends before this.
        auto lastConnection = std::chrono::steady_clock::now();
        if (testCase.bAccepted) {
            EXPECT_EQ(Ask("changeStartupPreferences", "1"), std::optional<std::string>("succeded"));
        } else {
            // Another program than the student application: refused and disconnected.
            orlune::test::CChildProcess other;
            ASSERT_TRUE(other.Start({ORLUNE_IPC_PEER, "send", m_folder.string(), orlune::kStudentHelperService,
                                     "changeStartupPreferences", "0", "2000", "0"}));
            EXPECT_EQ(other.ReadLine(30s), std::optional<std::string>("noreply"));
            other.Wait();
        }
        EXPECT_TRUE(isActive());
        if (testCase.bAccepted) {
            // The student application's connection closes (after its own idle time).
            lastConnection = std::chrono::steady_clock::now();
            XPCManager::CancelService(orlune::kStudentHelperService);
        }
        ASSERT_TRUE(RunMainLoopUntil(isInactive, 30s));
        EXPECT_GE(std::chrono::steady_clock::now() - lastConnection, kIdleTime);
        EXPECT_EQ(m_manager.Property("orlune-studenthelper.service", "Result"), "success");
        EXPECT_EQ(m_manager.Property("orlune-studenthelper.socket", "ActiveState"), "active");
    }
    EXPECT_EQ(COrluneMachineFile::Load(m_strMachineFile).GetInteger("StartupType"), std::optional<std::int64_t>(1));
    // The next request starts it again.
    EXPECT_EQ(Ask("getHelperVersion", ""), std::optional<std::string>("1.0"));
    EXPECT_TRUE(isActive());
    ASSERT_EQ(m_manager.Systemctl({"stop", "orlune-studenthelper.socket", "orlune-studenthelper.service"}), 0);
}

// Tests running side by side each have a manager of their own, with units of
// the same names: stopping one manager's unit leaves the other's helper alone.
TEST_F(StudentHelperUnitsTest, AnotherManagersUnitOfTheSameNameStopsWithoutTheHelper) {
    ASSERT_EQ(m_manager.Systemctl({"start", "orlune-studenthelper.socket"}), 0);
    EXPECT_EQ(Ask("getHelperVersion", "getHelperVersion"), std::optional<std::string>("1.0"));

    const std::filesystem::path otherFolder = m_folder / "other";
    orlune::test::COrluneSystemdUserManager other;
    ASSERT_TRUE(other.Start(otherFolder)) << other.Why();
    const std::filesystem::path otherUnit = otherFolder / "orlune-studenthelper.service";
    std::ofstream(otherUnit) << "[Service]\nExecStart=/bin/sleep infinity\n";
    ASSERT_TRUE(other.InstallUnit(otherUnit, {}));
    ASSERT_EQ(other.Systemctl({"start", "orlune-studenthelper.service"}), 0);
    ASSERT_EQ(other.Systemctl({"stop", "orlune-studenthelper.service"}), 0);

    EXPECT_EQ(m_manager.Property("orlune-studenthelper.service", "ActiveState"), "active")
        << m_manager.Property("orlune-studenthelper.service", "Result") << " status "
        << m_manager.Property("orlune-studenthelper.service", "ExecMainStatus");
    EXPECT_EQ(Ask("getHelperVersion", "getHelperVersion"), std::optional<std::string>("1.0"));
    ASSERT_EQ(m_manager.Systemctl({"stop", "orlune-studenthelper.socket", "orlune-studenthelper.service"}), 0);
}

}  // namespace
