#pragma once

#include <sys/types.h>

// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrluneChildProcess.h"
#include "OrluneDBusMock.h"
#include "OrluneSessionBus.h"
#include "TestProcess.h"
#include "XvfbServer.h"

namespace Platform {
class X11Connection;
}

namespace orlune::test {

// Collects the names the stand-in tray watcher is asked to register.
class CTrayLog : public QObject {
    Q_OBJECT
public:
    QStringList m_items;

public Q_SLOTS:
    // The mock's MethodCalled(s method, av arguments).
    void methodCalled(const QDBusMessage& message);
};

// A student's computer for the end-to-end suites: the daemon, started as
// root would start it at boot, keeps the real student application running
// in a network namespace of the lab on a private X server with a window
// manager, a private session bus with a stand-in tray watcher and a private
// system bus with a stand-in logind whose active seat0 session is on that X
// server. The helpers read the application's screen, windows, log and
// scripting answers, each waiting under a watchdog.
//
// A test fixture derives from it beside testing::Test, calls
// SetUpStudentComputer in SetUp and TearDownStudentComputer in TearDown.
// The process's environment (DISPLAY, HOME, XDG_CONFIG_HOME,
// XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS) is the student's from the
// set-up on, which the daemon and so the application inherit.
// X windows and atoms are plain numbers here, so that the header brings no
// Xlib macros (Bool, Status, None) into the suites' Qt code.
class CStudentComputer {
public:
    using XWindow = unsigned long;
    using XAtom = unsigned long;

    struct CRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Generous: the application is a sanitizer build and the machine is shared.
    static constexpr std::chrono::milliseconds kWatchdog = std::chrono::seconds(60);

    // Why no student computer can be made here (empty: it can).
    static std::string Unavailable();
    // Each channel within nTolerance.
    static bool Near(std::uint32_t nPixel, std::uint32_t nExpected, int nTolerance);
    static std::string NetNamespace(pid_t nPid);

protected:
    CStudentComputer();
    ~CStudentComputer();
    CStudentComputer(const CStudentComputer&) = delete;
    CStudentComputer& operator=(const CStudentComputer&) = delete;

    // Everything but the daemon, on an X screen of strScreen
    // ("1920x1080x24"). Fails or skips the test through gtest.
    void SetUpStudentComputer(const std::string& strScreen);
    void TearDownStudentComputer();

    void WriteMachineFile(unsigned nStartupType);

    // The daemon as its unit runs it, but on the test's folders, and with a
    // launcher that starts the application in the network namespace
    // nNamespaceFd (an open descriptor of this process), reaching the
    // daemon's local messaging in the test's folder. In a sanitizer build the
    // sanitizers' reports of the daemon and the application (leaks at exit
    // among them) go to files of the test's folder, one per process; the
    // tear-down prints those that remain.
    void StartDaemon(int nNamespaceFd);
    // What the sanitizers reported for the process; empty when nothing.
    std::string SanitizerReport(pid_t nPid) const;
    // Reads what the daemon has written so far; true once strLine is among it.
    bool DaemonSaid(const std::string& strLine);
    // True once the daemon has said that it watches the copy nPid: until
    // then a copy that ends is one the daemon never saw end.
    bool DaemonWatches(pid_t nPid);
    std::string DaemonLines() const;

    // Every process running the copy of the program or starting it.
    std::vector<pid_t> StartedForTheTest() const;
    std::vector<pid_t> Copies() const;
    // The one running copy other than nNotThis, once there is exactly one.
    std::optional<pid_t> WaitForOneCopy(pid_t nNotThis = 0, std::chrono::milliseconds watchdog = kWatchdog);
    // The one copy that owns the application's bus name, other than nNotThis.
    std::optional<pid_t> OneCopyOwnsTheName(pid_t nNotThis);
    // The process that owns a name on the session bus; 0 while nobody does.
    pid_t BusOwner(const QString& strName);

    // The sleep inhibitors the stand-in logind holds (-1: no answer).
    int SleepInhibitors();
    bool EmitPrepareForSleep(bool bStart);
    // logind's news of a shutdown: PreparingForShutdown set, then the signal
    // PrepareForShutdown, as logind gives them.
    bool AnnounceShutdown();
    // Method names the stand-in logind was called with, in order, with a
    // boolean first argument shown: Reboot(false).
    std::vector<std::string> LogindCalls();

    // A script command to the running application over the session bus.
    QVariant Script(const char* pszCode, const QString& strArgument = QString());
    // Waits until the yes-or-no question has the answer.
    bool ScriptSays(const char* pszCode, bool bAnswer);

    // Everything the application has written to its log files so far.
    std::string AppLog() const;
    std::size_t AppLogCount(const std::string& strText) const;

    // The root window's pixel, 0xRRGGBB (0xFFFFFFFF: none).
    std::uint32_t Pixel(int x, int y);
    // How many pixels of the root's rectangle are near the colour.
    int CountNear(int x, int y, int nWidth, int nHeight, std::uint32_t nColour, int nTolerance);
    // An X property of 32-bit items.
    std::vector<unsigned long> Property(XWindow window, const char* pszName, XAtom type);
    // A window's place in root coordinates and its size.
    std::optional<CRect> Geometry(XWindow window);
    // The viewable windows the window manager lists for the process.
    std::vector<XWindow> WindowsOf(pid_t nPid);
    // The biggest viewable window the window manager lists for the process,
    // in root coordinates; nothing while there is none.
    std::optional<CRect> MainWindowOf(pid_t nPid);
    // The window shows the Leave button only while connected.
    bool WindowShowsConnected(pid_t nPid, bool bConnected);

    // Colours the application paints, as the X server stores them (0xRRGGBB).
    static constexpr std::uint32_t kLeaveButtonRed = 0xFF5858;   // the Leave button's border, shown while connected
    static constexpr std::uint32_t kJoinButtonGreen = 0x62AD57;  // the Join button's border
    static constexpr std::uint32_t kWebCover = 0x6699CC;

    std::filesystem::path m_folder;
    std::string m_strApp;
    std::string m_strPrefix;
    XvfbServer m_xvfb;
    TestWindowManager m_windowManager;
    CPrivateSessionBus m_sessionBus;
    CChildProcess m_watcher;
    COrluneDBusMock m_systemBus;
    CTrayLog m_tray;
    CChildProcess m_daemon;
    std::vector<std::string> m_daemonLines;
    // This process's connection to the student's X server.
    std::unique_ptr<::Platform::X11Connection> m_spX;

private:
    void ReadDaemonLines();
    bool StartWatcher();
    void Login();
    bool m_bWatching = false;
};

}  // namespace orlune::test
