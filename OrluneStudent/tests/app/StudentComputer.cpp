#include "app/StudentComputer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "system/LogindInhibitorList.h"
#include "OrluneLogCapture.h"
#include "settings/OrluneMachineFile.h"
#include "OrluneNetnsLab.h"
#include "settings/OrlunePlistDictionary.h"
#include "OrluneQtTestLoop.h"
#include "processes/ProcessHandler.h"
#include "scripting/StudentScriptService.h"
#include "app/TrayWatcherCalls.h"

// Xlib last: its macros (Bool, Status, None) break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "X11Connection.h"

namespace orlune::test {

namespace {

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kSession = "e2e";

}  // namespace

void CTrayLog::methodCalled(const QDBusMessage& message) {
    if (const auto item = RegisteredTrayItem(message)) {
        m_items << *item;
    }
}

CStudentComputer::CStudentComputer() = default;
CStudentComputer::~CStudentComputer() = default;

std::string CStudentComputer::Unavailable() {
    if (::getuid() != 0) {
        return "needs root: the daemon and the network namespace of the application";
    }
    if (::access("/usr/bin/unshare", X_OK) != 0 || ::access("/usr/sbin/ip", X_OK) != 0 ||
        ::access("/usr/bin/nsenter", X_OK) != 0 || !TestWindowManager::IsInstalled() ||
        XvfbServer::FindProgram().empty()) {
        return "unshare, nsenter, ip, openbox or Xvfb is missing";
    }
    if (!InPrivateNetns()) {
        return "needs the private network namespace of the test command (scripts/netns-run)";
    }
    return {};
}

bool CStudentComputer::Near(std::uint32_t nPixel, std::uint32_t nExpected, int nTolerance) {
    for (int nShift = 0; nShift <= 16; nShift += 8) {
        const int nA = static_cast<int>((nPixel >> nShift) & 0xFF);
        const int nB = static_cast<int>((nExpected >> nShift) & 0xFF);
        if (std::abs(nA - nB) > nTolerance) {
            return false;
        }
    }
    return true;
}

std::string CStudentComputer::NetNamespace(pid_t nPid) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(nPid) + "/ns/net", ec);
    return ec ? std::string() : target.string();
}

void CStudentComputer::SetUpStudentComputer(const std::string& strScreen) {
    m_folder = MakeTempFolder("orlune-e2e-");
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
    // No analytics hit leaves for the collection service's real address;
    // the log file says what the windows were told.
    {
        const auto userFile = m_folder / "home/.config/zelto/com.zelto.orlune-student.plist";
        std::filesystem::create_directories(userFile.parent_path());
        COrlunePlistDictionary preferences;
        preferences.SetBool("AnalyticsDisabled", true);
        preferences.SetUnsigned("LoggingLevel", 1);
        ASSERT_TRUE(COrluneMachineFile::Save(userFile.string(), preferences));
    }

    ASSERT_TRUE(m_xvfb.Start(strScreen, 30000)) << m_xvfb.Error();
    ::setenv("DISPLAY", m_xvfb.Name().c_str(), 1);
    ASSERT_TRUE(m_windowManager.Start(m_xvfb.Name())) << "openbox did not start";
    m_spX = std::make_unique<Platform::X11Connection>(m_xvfb.Name());
    ASSERT_TRUE(m_spX->IsOpen());

    ::setenv("HOME", (m_folder / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_folder / "home/.config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_TRUE(m_sessionBus.Start()) << "no private session bus";
    ASSERT_TRUE(StartWatcher());
    // The daemon passes a power command on only when polkit grants the asking
    // user logind's own action for it.
    if (!m_systemBus.Start("logind", kLogin1) ||
        !m_systemBus.AddTemplate(ORLUNE_POLKIT_STANDIN, "org.freedesktop.PolicyKit1")) {
        GTEST_SKIP() << m_systemBus.Why();
    }
    ASSERT_TRUE(m_systemBus.Call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                                 "org.freedesktop.DBus.Mock", "SetAllowed", "as", 2, "org.freedesktop.login1.reboot",
                                 "org.freedesktop.login1.power-off"));
    ASSERT_TRUE(m_sessionBus.Connection().connect(kWatcher, "/StatusNotifierWatcher", kMock, "MethodCalled", &m_tray,
                                                  SLOT(methodCalled(QDBusMessage))));
    m_bWatching = true;
    Login();
}

void CStudentComputer::TearDownStudentComputer() {
    // X clients before the server: Xlib ends the process when its server
    // goes away under it.
    m_spX.reset();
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
    if (m_bWatching) {
        m_sessionBus.Connection().disconnect(kWatcher, "/StatusNotifierWatcher", kMock, "MethodCalled", &m_tray,
                                             SLOT(methodCalled(QDBusMessage)));
        m_bWatching = false;
    }
    COrluneMachineFile::SetPathPrefix({});
    std::error_code ec;
    if (!m_folder.empty()) {
        // Reports no step of the test looked at are shown, not lost with the folder.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
            if (entry.path().filename().string().starts_with("sanitizer.")) {
                std::ifstream file(entry.path());
                const std::string strReport((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
                std::fprintf(stderr, "%s:\n%s\n", entry.path().filename().c_str(), strReport.c_str());
            }
        }
        std::filesystem::remove_all(m_folder, ec);
    }
}

void CStudentComputer::WriteMachineFile(unsigned nStartupType) {
    COrlunePlistDictionary dict;
    dict.SetUnsigned("StartupType", nStartupType);
    dict.SetBool("AllowOpenEnrollment", true);
    ASSERT_TRUE(COrluneMachineFile::Save(COrluneMachineFile::GetPath(), dict));
}

// The stand-in watcher: accepts every item and says a host is present,
// which makes Qt choose the bus tray.
bool CStudentComputer::StartWatcher() {
    if (!m_watcher.Start(
            {"/usr/bin/python3", "-m", "dbusmock", "--session", kWatcher, "/StatusNotifierWatcher", kWatcher})) {
        ADD_FAILURE() << "python3 -m dbusmock did not start";
        return false;
    }
    QDBusConnection connection = m_sessionBus.Connection();
    if (!RunMainLoopUntil([&] { return connection.interface()->isServiceRegistered(kWatcher).value(); }, kWatchdog)) {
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
void CStudentComputer::Login() {
    const std::string strPath = std::string("/org/freedesktop/login1/session/") + kSession;
    ASSERT_TRUE(m_systemBus.Call(kLogin1, "/org/freedesktop/login1", kMock, "AddSession", "ssusb", kSession, "seat0",
                                 static_cast<unsigned>(::getuid()), "root", 1));
    ASSERT_TRUE(m_systemBus.Call(kLogin1, strPath.c_str(), kMock, "UpdateProperties", "sa{sv}",
                                 "org.freedesktop.login1.Session", 3, "Type", "s", "x11", "Class", "s", "user",
                                 "Display", "s", m_xvfb.Name().c_str()));
    ASSERT_TRUE(m_systemBus.Call(kLogin1, "/org/freedesktop/login1/seat/seat0", "org.freedesktop.DBus.Properties",
                                 "Set", "ssv", "org.freedesktop.login1.Seat", "ActiveSession", "(so)", kSession,
                                 strPath.c_str()));
}

void CStudentComputer::StartDaemon(int nNamespaceFd) {
    const std::string strNamespace = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(nNamespaceFd);
    std::vector<std::string> args{ORLUNE_STUDENT_DAEMON, "--run-dir=" + (m_folder / "ipc").string(),
                                  "--machine-file-prefix=" + m_strPrefix, "--student-app=" + m_strApp,
                                  "--system-log=stdout"};
    for (const std::string& strArg :
         {std::string("/usr/bin/nsenter"), "--net=" + strNamespace, std::string("--"), m_strApp,
          "--machine-file-prefix=" + m_strPrefix, "--run-dir=" + (m_folder / "ipc").string()}) {
        args.push_back("--launch=" + strArg);
    }
    // The daemon and the copies it starts inherit the options; leak
    // detection stays on.
    const char* pszOptions = ::getenv("ASAN_OPTIONS");
    const std::optional<std::string> options =
        pszOptions != nullptr ? std::optional<std::string>(pszOptions) : std::nullopt;
    ::setenv("ASAN_OPTIONS",
             (options.value_or("") + ":detect_leaks=1:log_path=" + (m_folder / "sanitizer").string()).c_str(), 1);
    const bool bStarted = m_daemon.Start(args);
    if (options) {
        ::setenv("ASAN_OPTIONS", options->c_str(), 1);
    } else {
        ::unsetenv("ASAN_OPTIONS");
    }
    ASSERT_TRUE(bStarted);
}

std::string CStudentComputer::SanitizerReport(pid_t nPid) const {
    std::ifstream file(m_folder / ("sanitizer." + std::to_string(nPid)));
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<pid_t> CStudentComputer::OneCopyOwnsTheName(pid_t nNotThis) {
    // A copy that finds no display ends with a status of its own and is
    // started again: the one that stays counts.
    const QString strName = QString::fromLatin1(CStudentScriptService::kServiceName);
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
}

void CStudentComputer::ReadDaemonLines() {
    while (const auto line = m_daemon.ReadLine(std::chrono::milliseconds(5))) {
        m_daemonLines.push_back(*line);
    }
}

bool CStudentComputer::DaemonSaid(const std::string& strLine) {
    ReadDaemonLines();
    return std::find(m_daemonLines.begin(), m_daemonLines.end(), strLine) != m_daemonLines.end();
}

bool CStudentComputer::DaemonWatches(pid_t nPid) {
    ReadDaemonLines();
    const std::string strPrefix = "enabling callback for user ";
    const std::string strSuffix = " and pid: " + std::to_string(nPid);
    return std::any_of(m_daemonLines.begin(), m_daemonLines.end(), [&](const std::string& strLine) {
        return strLine.starts_with(strPrefix) && strLine.ends_with(strSuffix);
    });
}

std::string CStudentComputer::DaemonLines() const {
    std::string strAll;
    for (const auto& strLine : m_daemonLines) {
        strAll += strLine + "\n";
    }
    return strAll;
}

// The path of the copy is in their command line.
std::vector<pid_t> CStudentComputer::StartedForTheTest() const {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string strName = entry.path().filename().string();
        if (strName.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Read plainly: a process that ends during the read fails it
        // with ESRCH, which a stream buffer would throw.
        std::string strCommand;
        const int nFd = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (nFd < 0) {
            continue;
        }
        char buffer[4096];
        for (ssize_t nRead = 0; (nRead = ::read(nFd, buffer, sizeof buffer)) > 0;) {
            strCommand.append(buffer, static_cast<std::size_t>(nRead));
        }
        ::close(nFd);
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

std::vector<pid_t> CStudentComputer::Copies() const {
    return ProcessHandler::GetPidsOf(m_strApp);
}

std::optional<pid_t> CStudentComputer::WaitForOneCopy(pid_t nNotThis, std::chrono::milliseconds watchdog) {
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

pid_t CStudentComputer::BusOwner(const QString& strName) {
    const auto reply = m_sessionBus.Connection().interface()->servicePid(strName);
    return reply.isValid() ? static_cast<pid_t>(reply.value()) : 0;
}

int CStudentComputer::SleepInhibitors() {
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

bool CStudentComputer::EmitPrepareForSleep(bool bStart) {
    return m_systemBus.Call(kLogin1, "/org/freedesktop/login1", kMock, "EmitSignal", "sssav",
                            "org.freedesktop.login1.Manager", "PrepareForSleep", "b", 1, "b", bStart ? 1 : 0);
}

bool CStudentComputer::AnnounceShutdown() {
    return m_systemBus.Call(kLogin1, "/org/freedesktop/login1", kMock, "UpdateProperties", "sa{sv}",
                            "org.freedesktop.login1.Manager", 1, "PreparingForShutdown", "b", 1) &&
           m_systemBus.Call(kLogin1, "/org/freedesktop/login1", kMock, "EmitSignal", "sssav",
                            "org.freedesktop.login1.Manager", "PrepareForShutdown", "b", 1, "b", 1);
}

std::vector<std::string> CStudentComputer::LogindCalls() {
    std::vector<std::string> calls;
    for (const auto& call : m_systemBus.Calls(kLogin1, "/org/freedesktop/login1")) {
        calls.push_back(call.strMethod + (!call.firstFlag ? "" : *call.firstFlag ? "(true)" : "(false)"));
    }
    return calls;
}

QVariant CStudentComputer::Script(const char* pszCode, const QString& strArgument) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(CStudentScriptService::kServiceName, CStudentScriptService::kObjectPath,
                                       CStudentScriptService::kInterface, QStringLiteral("Command"));
    call << QString::fromLatin1(pszCode) << strArgument;
    const QDBusMessage reply = m_sessionBus.Connection().call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

bool CStudentComputer::ScriptSays(const char* pszCode, bool bAnswer) {
    // Asked now and then, not on every turn of this loop: each question
    // takes a turn of the student's own loop, which has its work to do.
    auto lastAsked = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    return RunMainLoopUntil(
        [&] {
            if (std::chrono::steady_clock::now() - lastAsked < std::chrono::milliseconds(100)) {
                return false;
            }
            lastAsked = std::chrono::steady_clock::now();
            const QVariant answer = Script(pszCode);
            return answer.userType() == qMetaTypeId<bool>() && answer.toBool() == bAnswer;
        },
        kWatchdog);
}

std::string CStudentComputer::AppLog() const {
    std::string strAll;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder / "home/Documents/OrluneLog/Student", ec)) {
        std::ifstream file(entry.path());
        strAll.append((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return strAll;
}

std::size_t CStudentComputer::AppLogCount(const std::string& strText) const {
    const std::string strLog = AppLog();
    std::size_t nCount = 0;
    for (std::size_t nAt = strLog.find(strText); nAt != std::string::npos;
         nAt = strLog.find(strText, nAt + strText.size())) {
        ++nCount;
    }
    return nCount;
}

std::uint32_t CStudentComputer::Pixel(int x, int y) {
    XImage* pImage = XGetImage(m_spX->Get(), m_spX->Root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (pImage == nullptr) {
        return 0xFFFFFFFF;
    }
    const auto nPixel = static_cast<std::uint32_t>(XGetPixel(pImage, 0, 0)) & 0xFFFFFF;
    XDestroyImage(pImage);
    return nPixel;
}

int CStudentComputer::CountNear(int x, int y, int nWidth, int nHeight, std::uint32_t nColour, int nTolerance) {
    XImage* pImage = XGetImage(m_spX->Get(), m_spX->Root(), x, y, static_cast<unsigned>(nWidth),
                               static_cast<unsigned>(nHeight), AllPlanes, ZPixmap);
    if (pImage == nullptr) {
        return -1;
    }
    int nCount = 0;
    for (int row = 0; row < nHeight; ++row) {
        for (int column = 0; column < nWidth; ++column) {
            const auto nPixel = static_cast<std::uint32_t>(XGetPixel(pImage, column, row)) & 0xFFFFFF;
            nCount += Near(nPixel, nColour, nTolerance) ? 1 : 0;
        }
    }
    XDestroyImage(pImage);
    return nCount;
}

std::vector<unsigned long> CStudentComputer::Property(XWindow window, const char* pszName, XAtom type) {
    return WindowProperty32(m_spX->Get(), window, pszName, type);
}

std::optional<CStudentComputer::CRect> CStudentComputer::Geometry(XWindow window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_spX->Get(), window, &attributes) == 0) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(m_spX->Get(), window, m_spX->Root(), 0, 0, &x, &y, &child);
    return CRect{x, y, attributes.width, attributes.height};
}

std::vector<CStudentComputer::XWindow> CStudentComputer::WindowsOf(pid_t nPid) {
    std::vector<XWindow> found;
    for (const unsigned long window : Property(m_spX->Root(), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto pids = Property(window, "_NET_WM_PID", XA_CARDINAL);
        XWindowAttributes attributes{};
        if (pids.empty() || static_cast<pid_t>(pids.front()) != nPid ||
            XGetWindowAttributes(m_spX->Get(), window, &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        found.push_back(window);
    }
    return found;
}

std::optional<CStudentComputer::CRect> CStudentComputer::MainWindowOf(pid_t nPid) {
    std::optional<CRect> found;
    for (const XWindow window : WindowsOf(nPid)) {
        const auto rect = Geometry(window);
        if (rect && (!found || rect->width * rect->height > found->width * found->height)) {
            found = rect;
        }
    }
    return found;
}

bool CStudentComputer::WindowShowsConnected(pid_t nPid, bool bConnected) {
    return RunMainLoopUntil(
        [&] {
            const auto window = MainWindowOf(nPid);
            if (!window) {
                return false;
            }
            const int nRed = CountNear(window->x, window->y, window->width, window->height, kLeaveButtonRed, 6);
            return bConnected ? nRed > 40 : nRed == 0;
        },
        kWatchdog);
}

}  // namespace orlune::test
