#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogindInhibitorList.h"
#include "TrayWatcherCalls.h"
#include "OrluneChildProcess.h"
#include "OrluneDBusMock.h"
#include "OrluneLogCapture.h"
#include "OrluneMachineFile.h"
#include "OrluneQtTestLoop.h"
#include "ProcessHandler.h"
#include "OrluneSessionBus.h"
#include "StudentScriptService.h"
#include "TestProcess.h"
#include "XvfbServer.h"

// The student computer as a whole: the daemon, started as root would start it
// at boot, keeps the real student application running in a network namespace
// of its own on a private X server with a window manager, a private session
// bus with a stand-in tray watcher and a private system bus with a stand-in
// logind. Every step waits for what the previous one caused before the next.

using namespace std::chrono_literals;
using namespace orlune;

namespace {

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kSession = "e2e";

// Generous: the application is a sanitizer build and the machine is shared.
constexpr auto kWatchdog = 60s;

// Why the process could not prepare the X session; empty when it could.
std::string g_strSetUpError;

// Collects the names the stand-in watcher is asked to register.
class CTrayLog : public QObject {
    Q_OBJECT
public:
    QStringList m_items;

public Q_SLOTS:
    // The mock's MethodCalled(s method, av arguments).
    void methodCalled(const QDBusMessage& message) {
        if (const auto item = RegisteredTrayItem(message)) {
            m_items << *item;
        }
    }
};

std::string NetNamespace(pid_t nPid) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(nPid) + "/ns/net", ec);
    return ec ? std::string() : target.string();
}

class StudentEndToEndX11Test : public testing::Test {
protected:
    void SetUp() override {
        if (::getuid() != 0) {
            GTEST_SKIP() << "needs root: the daemon and the network namespace of the application";
        }
        ASSERT_TRUE(g_strSetUpError.empty()) << g_strSetUpError;
        if (::access("/usr/bin/unshare", X_OK) != 0 || ::access("/usr/sbin/ip", X_OK) != 0 ||
            !test::TestWindowManager::IsInstalled() || test::XvfbServer::FindProgram().empty()) {
            GTEST_SKIP() << "unshare, ip, openbox or Xvfb is missing";
        }
        m_folder = test::MakeTempFolder("orlune-e2e-");
        ASSERT_FALSE(m_folder.empty());
        ::chmod(m_folder.c_str(), 0755);
        for (const char* pszSub : {"run", "ipc", "home/.config"}) {
            std::filesystem::create_directories(m_folder / pszSub);
        }
        ::chmod((m_folder / "run").c_str(), 0700);
        // A copy of its own: other suites running the program at the same
        // time are neither counted nor ended by this daemon.
        m_strApp = (m_folder / "orlune-student").string();
        std::filesystem::copy_file(ORLUNE_STUDENT_PROGRAM, m_strApp);
        ::chmod(m_strApp.c_str(), 0755);
        m_strPrefix = (m_folder / "prefix").string();
        COrluneMachineFile::SetPathPrefix(m_strPrefix);
        std::filesystem::create_directories(std::filesystem::path(COrluneMachineFile::GetPath()).parent_path());
        WriteMachineFile(0);
        // No analytics hit leaves for the collection service's real address.
        {
            const auto userFile = m_folder / "home/.config/zelto/com.zelto.orlune-student.plist";
            std::filesystem::create_directories(userFile.parent_path());
            COrlunePlistDictionary preferences;
            preferences.SetBool("AnalyticsDisabled", true);
            ASSERT_TRUE(COrluneMachineFile::Save(userFile.string(), preferences));
        }

        ASSERT_TRUE(m_xvfb.Start("1920x1080x24", 30000)) << m_xvfb.Error();
        ::setenv("DISPLAY", m_xvfb.Name().c_str(), 1);
        ASSERT_TRUE(m_windowManager.Start(m_xvfb.Name())) << "openbox did not start";

        ::setenv("HOME", (m_folder / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder / "home/.config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ASSERT_TRUE(m_sessionBus.Start()) << "no private session bus";
        ASSERT_TRUE(StartWatcher());
        if (!m_systemBus.Start("logind", kLogin1)) {
            GTEST_SKIP() << m_systemBus.Why();
        }
        ASSERT_TRUE(m_sessionBus.Connection().connect(kWatcher, "/StatusNotifierWatcher", kMock, "MethodCalled",
                                                      &m_tray, SLOT(methodCalled(QDBusMessage))));
        Login();
    }

    void TearDown() override {
        m_daemon.Kill();
        if (!m_strApp.empty()) {
            // Launchers not yet become the program count too.
            RunMainLoopUntil(
                [&] {
                    const auto started = StartedForTheTest();
                    for (const pid_t nPid : started) {
                        ::kill(nPid, SIGKILL);
                    }
                    return started.empty();
                },
                kWatchdog);
        }
        m_sessionBus.Connection().disconnect(kWatcher, "/StatusNotifierWatcher", kMock, "MethodCalled", &m_tray,
                                             SLOT(methodCalled(QDBusMessage)));
        COrluneMachineFile::SetPathPrefix({});
        std::error_code ec;
        if (!m_folder.empty()) {
            std::filesystem::remove_all(m_folder, ec);
        }
    }

    void WriteMachineFile(unsigned nStartupType) {
        COrlunePlistDictionary dict;
        dict.SetUnsigned("StartupType", nStartupType);
        dict.SetBool("AllowOpenEnrollment", true);
        ASSERT_TRUE(COrluneMachineFile::Save(COrluneMachineFile::GetPath(), dict));
    }

    // The stand-in watcher: accepts every item and says a host is present,
    // which makes Qt choose the bus tray.
    bool StartWatcher() {
        if (!m_watcher.Start(
                {"/usr/bin/python3", "-m", "dbusmock", "--session", kWatcher, "/StatusNotifierWatcher", kWatcher})) {
            ADD_FAILURE() << "python3 -m dbusmock did not start";
            return false;
        }
        QDBusConnection connection = m_sessionBus.Connection();
        if (!RunMainLoopUntil([&] { return connection.interface()->isServiceRegistered(kWatcher).value(); },
                              kWatchdog)) {
            ADD_FAILURE() << "the watcher mock took no name";
            return false;
        }
        const auto Setup = [&](const QString& strMethod, const QVariantList& arguments) {
            QDBusMessage message = QDBusMessage::createMethodCall(kWatcher, "/StatusNotifierWatcher", kMock, strMethod);
            message.setArguments(arguments);
            return connection.call(message).type() == QDBusMessage::ReplyMessage;
        };
        return Setup("AddMethod", {QString(kWatcher), QStringLiteral("RegisterStatusNotifierItem"), QStringLiteral("s"),
                                   QString(), QString()}) &&
               Setup("AddMethod", {QString(kWatcher), QStringLiteral("RegisterStatusNotifierHost"), QStringLiteral("s"),
                                   QString(), QString()}) &&
               Setup("AddProperty", {QString(kWatcher), QStringLiteral("IsStatusNotifierHostRegistered"),
                                     QVariant::fromValue(QDBusVariant(true))}) &&
               Setup("AddProperty",
                     {QString(kWatcher), QStringLiteral("ProtocolVersion"), QVariant::fromValue(QDBusVariant(0))}) &&
               Setup("AddProperty", {QString(kWatcher), QStringLiteral("RegisteredStatusNotifierItems"),
                                     QVariant::fromValue(QDBusVariant(QStringList{}))});
    }

    // The test user's graphical session on seat0, active, on the Xvfb display.
    void Login() {
        const std::string strPath = std::string("/org/freedesktop/login1/session/") + kSession;
        ASSERT_TRUE(m_systemBus.Call(kLogin1, "/org/freedesktop/login1", kMock, "AddSession", "ssusb", kSession,
                                     "seat0", static_cast<unsigned>(::getuid()), "root", 1));
        ASSERT_TRUE(m_systemBus.Call(kLogin1, strPath.c_str(), kMock, "UpdateProperties", "sa{sv}",
                                     "org.freedesktop.login1.Session", 3, "Type", "s", "x11", "Class", "s", "user",
                                     "Display", "s", m_xvfb.Name().c_str()));
        ASSERT_TRUE(m_systemBus.Call(kLogin1, "/org/freedesktop/login1/seat/seat0", "org.freedesktop.DBus.Properties",
                                     "Set", "ssv", "org.freedesktop.login1.Seat", "ActiveSession", "(so)", kSession,
                                     strPath.c_str()));
    }

    // The daemon as its unit runs it, but on the test's folders, and with a
    // launcher that starts the application in a network namespace of its own
    // (the launcher's shell raises loopback there, with broadcasts delivered
    // on it, then becomes the program).
    void StartDaemon() {
        static constexpr const char* kPrepare =
            "/usr/sbin/ip link set lo up && /usr/sbin/ip route add broadcast 255.255.255.255 dev lo table local "
            "src 127.0.0.1 && exec \"$0\" \"$@\"";
        std::vector<std::string> args{ORLUNE_STUDENT_DAEMON, "--run-dir=" + (m_folder / "ipc").string(),
                                      "--machine-file-prefix=" + m_strPrefix, "--student-app=" + m_strApp,
                                      "--system-log=stdout"};
        for (const std::string& strArg : {std::string("/usr/bin/unshare"), std::string("--net"), std::string("--mount"),
                                          std::string("--"), std::string("/bin/sh"), std::string("-c"),
                                          std::string(kPrepare), m_strApp, "--machine-file-prefix=" + m_strPrefix}) {
            args.push_back("--launch=" + strArg);
        }
        ASSERT_TRUE(m_daemon.Start(args));
    }

    // Reads what the daemon has written so far; true once strLine is among it.
    bool DaemonSaid(const std::string& strLine) {
        while (const auto line = m_daemon.ReadLine(5ms)) {
            m_daemonLines.push_back(*line);
        }
        return std::find(m_daemonLines.begin(), m_daemonLines.end(), strLine) != m_daemonLines.end();
    }

    std::string DaemonLines() const {
        std::string strAll;
        for (const auto& strLine : m_daemonLines) {
            strAll += strLine + "\n";
        }
        return strAll;
    }

    // Every process running the copy of the program or starting it: its path
    // is in their command line.
    std::vector<pid_t> StartedForTheTest() const {
        std::vector<pid_t> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string strName = entry.path().filename().string();
            if (strName.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream file(entry.path() / "cmdline", std::ios::binary);
            const std::string strCommand((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            std::size_t nAt = 0;
            while (nAt < strCommand.size()) {
                const std::size_t nEnd = std::min(strCommand.find('\0', nAt), strCommand.size());
                if (strCommand.compare(nAt, nEnd - nAt, m_strApp) == 0) {
                    found.push_back(static_cast<pid_t>(std::stol(strName)));
                    break;
                }
                nAt = nEnd + 1;
            }
        }
        return found;
    }

    std::vector<pid_t> Copies() const { return ProcessHandler::GetPidsOf(m_strApp); }

    // The one running copy other than notThis, once there is exactly one.
    std::optional<pid_t> WaitForOneCopy(pid_t nNotThis = 0, std::chrono::milliseconds watchdog = kWatchdog) {
        std::optional<pid_t> found;
        RunMainLoopUntil(
            [&] {
                const auto copies = Copies();
                if (copies.size() == 1 && copies.front() != nNotThis) {
                    found = copies.front();
                }
                return found.has_value();
            },
            watchdog);
        return found;
    }

    // The process that owns a name on the session bus; 0 while nobody does.
    pid_t BusOwner(const QString& strName) {
        const auto reply = m_sessionBus.Connection().interface()->servicePid(strName);
        return reply.isValid() ? static_cast<pid_t>(reply.value()) : 0;
    }

    // The sleep inhibitors the stand-in logind holds.
    int SleepInhibitors() {
        // A connection per question: a named one would outlive this bus.
        const QString strConnection = QStringLiteral("orlune-e2e-system");
        QDBusMessage reply;
        {
            QDBusConnection bus =
                QDBusConnection::connectToBus(QString::fromStdString(m_systemBus.Address()), strConnection);
            reply = bus.call(QDBusMessage::createMethodCall(kLogin1, "/org/freedesktop/login1",
                                                            "org.freedesktop.login1.Manager", "ListInhibitors"));
        }
        QDBusConnection::disconnectFromBus(strConnection);
        const auto inhibitors = InhibitorsInReply(reply);
        if (!inhibitors) {
            return -1;
        }
        return static_cast<int>(std::count(inhibitors->begin(), inhibitors->end(), "sleep/delay"));
    }

    bool EmitPrepareForSleep(bool bStart) {
        return m_systemBus.Call(kLogin1, "/org/freedesktop/login1", kMock, "EmitSignal", "sssav",
                                "org.freedesktop.login1.Manager", "PrepareForSleep", "b", 1, "b", bStart ? 1 : 0);
    }

    std::filesystem::path m_folder;
    std::string m_strApp;
    std::string m_strPrefix;
    test::XvfbServer m_xvfb;
    test::TestWindowManager m_windowManager;
    CPrivateSessionBus m_sessionBus;
    test::CChildProcess m_watcher;
    test::COrluneDBusMock m_systemBus;
    CTrayLog m_tray;
    test::CChildProcess m_daemon;
    std::vector<std::string> m_daemonLines;
};

TEST_F(StudentEndToEndX11Test, TheDaemonKeepsTheApplicationRunningForTheConsoleUser) {
    const QString strName = QString::fromLatin1(CStudentScriptService::kServiceName);
    StartDaemon();

    // The daemon starts the application, which takes its bus name. (A copy
    // that finds no display ends with a status of its own and is started
    // again: the one that stays counts.)
    const auto OneCopyOwnsTheName = [&](pid_t nNotThis) {
        std::optional<pid_t> owner;
        RunMainLoopUntil(
            [&] {
                const auto copies = Copies();
                const pid_t nOwner = BusOwner(strName);
                if (copies.size() == 1 && copies.front() == nOwner && nOwner != nNotThis) {
                    owner = nOwner;
                }
                return owner.has_value();
            },
            kWatchdog);
        return owner;
    };
    const auto first = OneCopyOwnsTheName(0);
    ASSERT_TRUE(first) << "no copy started by the daemon took " << strName.toStdString();
    // It runs in a network namespace of its own.
    EXPECT_NE(NetNamespace(*first), NetNamespace(::getpid()));
    EXPECT_FALSE(NetNamespace(*first).empty());

    // Its tray item registers with the watcher.
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_tray.m_items.isEmpty(); }, kWatchdog)) << "no tray item";
    EXPECT_EQ(BusOwner(m_tray.m_items.constLast()), *first);

    // A second copy in the same session hands over to the first and exits 0.
    {
        test::CChildProcess second;
        ASSERT_TRUE(second.Start({m_strApp, "--machine-file-prefix=" + m_strPrefix}));
        EXPECT_EQ(second.Wait(kWatchdog), 0);
        EXPECT_EQ(Copies(), std::vector<pid_t>{*first});
        EXPECT_EQ(BusOwner(strName), *first);
    }

    // Before sleep with no classroom joined, the delay inhibitor goes at
    // once; after waking it is taken again.
    ASSERT_TRUE(RunMainLoopUntil([&] { return SleepInhibitors() == 1; }, kWatchdog)) << "no sleep inhibitor";
    ASSERT_TRUE(EmitPrepareForSleep(true));
    ASSERT_TRUE(RunMainLoopUntil([&] { return SleepInhibitors() == 0; }, kWatchdog))
        << "the inhibitor stayed while no classroom was joined";
    ASSERT_TRUE(EmitPrepareForSleep(false));
    ASSERT_TRUE(RunMainLoopUntil([&] { return SleepInhibitors() == 1; }, kWatchdog))
        << "the inhibitor was not taken again after waking";

    // Killed outright, it is started again within 10 s, and the new copy
    // takes the bus name.
    ASSERT_EQ(::kill(*first, SIGKILL), 0);
    ASSERT_TRUE(WaitForOneCopy(*first, 10s)) << "no new copy within 10 s";
    const auto second = OneCopyOwnsTheName(*first);
    ASSERT_TRUE(second) << "no new copy took " << strName.toStdString();

    // Once the machine says "start at login only", a copy that ends is left
    // ended: the daemon reads the file again on its decision.
    WriteMachineFile(1);
    ASSERT_EQ(::kill(*second, SIGKILL), 0);
    ASSERT_TRUE(RunMainLoopUntil([&] { return DaemonSaid("preference is 1"); }, kWatchdog))
        << "the daemon made no decision after the copy ended; it said:\n"
        << DaemonLines();
    EXPECT_TRUE(DaemonSaid("terminated process with pid: " + std::to_string(*second)));
    EXPECT_TRUE(RunMainLoopUntil([&] { return Copies().empty(); }, kWatchdog));
    EXPECT_EQ(BusOwner(strName), 0);
}

}  // namespace

// Qt's bus tray check keeps an introspection cache of the watcher for the
// life of the process, which LeakSanitizer reports at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QDBusMetaObject::createMetaObject\n";
}

// The application's network namespace cannot reach the X server's abstract
// socket, only its file in /tmp/.X11-unix; an X server that starts in another
// network namespace (another suite) replaces and removes that file while it
// looks for a free display. A folder of this process's own in its place keeps
// the file safe; the lock files, which give out the display numbers, stay
// shared.
static std::string MakePrivateX11SocketFolder() {
    if (::getuid() != 0) {
        return {};
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        return std::string("no private /tmp/.X11-unix: ") + std::strerror(errno);
    }
    return {};
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    g_strSetUpError = MakePrivateX11SocketFolder();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "StudentEndToEndX11Test.moc"
