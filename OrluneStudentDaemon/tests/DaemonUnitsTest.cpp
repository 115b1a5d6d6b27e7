#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "OrluneChildProcess.h"
#include "OrluneDBusMock.h"
#include "ipc/OrluneIPCSettings.h"
#include "processes/OrluneInstalledPaths.h"
#include "OrluneLogCapture.h"
#include "settings/OrluneMachineFile.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSystemdUserManager.h"

using namespace std::chrono_literals;
using orlune::test::CChildProcess;

// The package's daemon units, their paths pointed at the build and a
// temporary folder, under a service manager of the test's own and a mock
// logind with user "daemon" (uid 1) at the console.
TEST(DaemonUnitsTest, ServiceStartsAnswersThroughItsSocketAndStopsCleanly) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    const std::filesystem::path folder = orlune::test::MakeTempFolder("orlune-daemon-units-");
    ASSERT_FALSE(folder.empty());
    ::chmod(folder.c_str(), 0755);
    orlune::test::COrluneDBusMock bus;
    if (!bus.Start("logind", "org.freedesktop.login1")) {
        GTEST_SKIP() << bus.Why();
    }
    orlune::test::COrluneSystemdUserManager manager;
    if (!manager.Start(folder)) {
        GTEST_SKIP() << manager.Why();
    }
    ASSERT_TRUE(bus.Call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "AddSession",
                         "ssusb", "c1", "seat0", 1u, "daemon", 1));
    ASSERT_TRUE(bus.Call("org.freedesktop.login1", "/org/freedesktop/login1/session/c1", "org.freedesktop.DBus.Mock",
                         "UpdateProperties", "sa{sv}", "org.freedesktop.login1.Session", 1, "Type", "s", "x11"));

    const std::string strApp = (folder / "orlune-student").string();
    std::filesystem::copy_file(ORLUNE_IPC_PEER, strApp);
    ::chmod(strApp.c_str(), 0755);
    COrlunePlistDictionary dict;
    dict.SetUnsigned("StartupType", 2);  // the daemon starts nothing of its own
    const std::string strMachineFile = folder.string() + COrluneMachineFile::kMachineFilePath;
    std::filesystem::create_directories(std::filesystem::path(strMachineFile).parent_path());
    ASSERT_TRUE(COrluneMachineFile::Save(strMachineFile, dict));

    const std::filesystem::path data(ORLUNE_DAEMON_DATA);
    const auto replace = orlune::test::COrluneSystemdUserManager::WithoutUnreachableConfinement({
        {"/run/orlune", folder.string()},
        {"/usr/libexec/orlune/orlune-studentd", std::string(ORLUNE_STUDENT_DAEMON) + " --run-dir=" + folder.string() +
                                                    " --machine-file-prefix=" + folder.string() +
                                                    " --student-app=" + strApp},
    });
    ASSERT_TRUE(manager.InstallUnit(data / "orlune-studentd.socket", replace));
    ASSERT_TRUE(manager.InstallUnit(data / "orlune-studentd.service", replace));
    ASSERT_EQ(manager.Systemctl({"set-environment", "DBUS_SYSTEM_BUS_ADDRESS=" + bus.Address()}), 0);
    ASSERT_EQ(manager.Systemctl({"start", "orlune-studentd.service"}), 0);
    EXPECT_EQ(manager.Property("orlune-studentd.socket", "ActiveState"), "active");

    // The console user's student application asks through the socket.
    CChildProcess client;
    ASSERT_TRUE(client.Start(
        {strApp, "send", folder.string(), orlune::kStudentDaemonService, "isAppRunning", "isAppRunning", "20000", "0"},
        1));
    EXPECT_EQ(client.ReadLine(30s), std::optional<std::string>("reply 0"));
    client.Wait();
    EXPECT_EQ(manager.Property("orlune-studentd.service", "ActiveState"), "active");

    ASSERT_EQ(manager.Systemctl({"stop", "orlune-studentd.service", "orlune-studentd.socket"}), 0);
    EXPECT_EQ(manager.Property("orlune-studentd.service", "ActiveState"), "inactive");
    EXPECT_EQ(manager.Property("orlune-studentd.service", "Result"), "success");
    EXPECT_FALSE(std::filesystem::exists(folder / orlune::kStudentDaemonService));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// The application's user unit under a user service manager of the test's
// own, its program a shell script (the stand-in) in a temporary folder.
class DaemonAppUnitTest : public testing::Test {
protected:
    void SetUp() override {
        if (::getuid() != 0) {
            GTEST_SKIP() << "needs root";
        }
        m_folder = orlune::test::MakeTempFolder("orlune-app-unit-");
        ASSERT_FALSE(m_folder.empty());
        if (!m_manager.Start(m_folder)) {
            GTEST_SKIP() << m_manager.Why();
        }
    }

    void TearDown() override {
        if (!m_folder.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_folder, ec);
        }
    }

    // Installs the unit with the stand-in running body as its program, and
    // starts it.
    void StartWithStandIn(const std::string& body) {
        const std::string strStandIn = (m_folder / "orlune-student").string();
        {
            std::ofstream script(strStandIn);
            script << "#!/bin/sh\n" << body;
        }
        ::chmod(strStandIn.c_str(), 0755);
        ASSERT_TRUE(m_manager.InstallUnit(std::filesystem::path(ORLUNE_DAEMON_DATA) / "orlune-student.service",
                                          {{"ExecStart=/usr/bin/orlune-student", "ExecStart=" + strStandIn}}));
        ASSERT_EQ(m_manager.Systemctl({"start", "orlune-student.service"}), 0);
    }

    std::filesystem::path m_folder;
    orlune::test::COrluneSystemdUserManager m_manager;
};

// The application's user unit, started before the session's display reached
// the user's service manager: the program exits 2 ("No X display"; here a
// stand-in does so until the display's mark exists). The unit tries again by
// itself, without another start from the daemon, once the display is there.
TEST_F(DaemonAppUnitTest, TheApplicationsUnitTriesAgainByItselfWhileThereIsNoDisplay) {
    const std::filesystem::path display = m_folder / "display";
    const std::filesystem::path started = m_folder / "started";
    ASSERT_NO_FATAL_FAILURE(StartWithStandIn("[ -e '" + display.string() + "' ] || exit 2\n: > '" + started.string() +
                                             "'\nexec sleep 600\n"));
    // It ended for want of a display and was started again, by the unit alone.
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            const std::string strRestarts = m_manager.Property("orlune-student.service", "NRestarts");
            return !strRestarts.empty() && strRestarts != "0";
        },
        30s));
    EXPECT_FALSE(std::filesystem::exists(started));
    const auto displayed = std::chrono::steady_clock::now();
    std::ofstream(display).put('\n');
    ASSERT_TRUE(RunMainLoopUntil([&] { return std::filesystem::exists(started); }, 30s));
    std::printf("the application's unit ran the program %lld ms after the display came\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - displayed)
                        .count()));
    EXPECT_EQ(m_manager.Property("orlune-student.service", "ActiveState"), "active");
    ASSERT_EQ(m_manager.Systemctl({"stop", "orlune-student.service"}), 0);
}

// A session whose display never comes: the unit runs the program four times
// a second apart (a display that comes within those seconds is served at
// once, above), then stops trying until it is started again.
TEST_F(DaemonAppUnitTest, TheApplicationsUnitStopsTryingAfterFourStartsWithoutADisplay) {
    const std::filesystem::path runs = m_folder / "runs";
    ASSERT_NO_FATAL_FAILURE(StartWithStandIn("echo run >> '" + runs.string() + "'\nexit 2\n"));
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return m_manager.Property("orlune-student.service", "ActiveState") == "failed"; }, 30s));
    const auto countRuns = [&] {
        std::ifstream file(runs);
        std::size_t nRuns = 0;
        for (std::string strLine; std::getline(file, strLine);) {
            ++nRuns;
        }
        return nRuns;
    };
    EXPECT_EQ(countRuns(), 4u);
}
