// The student application at rest: memory (RSS and PSS from
// /proc/<pid>/smaps_rollup) and CPU of the real orlune-student, beside an
// empty Qt widget program with one window (orlune-bench-empty-window) that
// runs at the same time on the same X server.
//
// Set-up, all of it private to the run: an Xvfb at 1920 x 1080 with openbox,
// a session bus for the application's scripting, no system bus (sleep and
// shutdown are not handled), a temporary home and machine file (the
// application kept running, open enrolment allowed), and the classroom lab's
// teacher core in a network namespace of its own, on a bridge with the
// application's namespace. A small X client running under a browser's
// process name ("firefox") gives the web lock a window to cover.
//
// Phases, each one benchmark, in order:
//   AfterStart      both programs up: RSS and PSS
//   Idle            --idle-seconds (60) on offer of a classroom, not joined:
//                   CPU of both, as a share of one core
//   Connected       joined ("CLCO" with the teacher's name) for
//                   --connected-seconds (60), the teacher asking for a
//                   thumbnail every 3 s: CPU, then RSS and PSS
//   AttentionCycles --cycles (100) attention screens, each started and
//                   stopped by the teacher, seen through "isAT" and on the
//                   screen (a corner pixel changes, and comes back after)
//   WebCycles       --cycles (100) web locks ("isLW"), each left on until
//                   the browser window was covered (its centre pixel)
// The cycles report the growth from the end of the Connected phase, the
// growth per cycle after the first ten (what one-time set-up cannot
// explain), and the time from the teacher's command to the screen.
//
// --student-program=PATH runs another build of the application (to compare
// two builds under the same load).
//
// PSS splits every shared page among the processes that map it: the
// application and the empty program share Qt's libraries, so each one's PSS
// holds half of them. The benchmark process itself maps no Qt.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "LabProcess.h"
#include "OrluneLogCapture.h"
#include "OrluneNetnsLab.h"
#include "PrivateX11SocketFolder.h"
#include "scripting/StudentScriptService.h"
#include "XvfbServer.h"

// Last: Xlib's macros (None, Status...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kTeacherName = "benchteacher";
using orlune::CStudentScriptService;
constexpr int kWarmUpCycles = 10;

struct COptions {
    std::string strStudentProgram = ORLUNE_STUDENT_PROGRAM;
    int nIdleSeconds = 60;
    int nConnectedSeconds = 60;
    int nCycles = 100;
};
COptions g_options;

// Polls condition every step until it holds; false once watchdog ran out.
// The benchmark measures what the programs use at rest, so it sleeps
// between looks rather than spinning.
bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds watchdog = 30s,
               std::chrono::milliseconds step = 5ms) {
    const auto deadline = Clock::now() + watchdog;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

struct CMemory {
    double dRssMiB = 0;
    double dPssMiB = 0;
};

// Rss and Pss of the process, or nothing when it is gone.
std::optional<CMemory> ReadMemory(pid_t nPid) {
    std::ifstream file("/proc/" + std::to_string(nPid) + "/smaps_rollup");
    if (!file) {
        return std::nullopt;
    }
    CMemory memory;
    bool bRss = false;
    bool bPss = false;
    for (std::string strLine; std::getline(file, strLine);) {
        std::istringstream fields(strLine);
        std::string strKey;
        double dKiB = 0;
        if (!(fields >> strKey >> dKiB)) {
            continue;
        }
        if (strKey == "Rss:") {
            memory.dRssMiB = dKiB / 1024.0;
            bRss = true;
        } else if (strKey == "Pss:") {
            memory.dPssMiB = dKiB / 1024.0;
            bPss = true;
        }
    }
    return bRss && bPss ? std::optional<CMemory>(memory) : std::nullopt;
}

// A program of the run, started with an argument vector in a network
// namespace (setns in the child before exec; -1 keeps this one), its output
// and errors going to a log file. Killed and reaped with the object.
class CChild {
public:
    CChild() = default;
    ~CChild() { Kill(); }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

    bool Start(const std::vector<std::string>& args, int nNamespaceFd, const std::string& strLogFile) {
        m_strLogFile = strLogFile;
        std::vector<char*> argv;
        for (const std::string& strArg : args) {
            argv.push_back(const_cast<char*>(strArg.c_str()));
        }
        argv.push_back(nullptr);
        const int nLog = ::open(strLogFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int nNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Only system calls after the fork: the benchmark has threads.
        m_nPid = ::fork();
        if (m_nPid == 0) {
            if ((nNamespaceFd >= 0 && ::setns(nNamespaceFd, CLONE_NEWNET) != 0) || nLog < 0 || nNull < 0 ||
                ::dup2(nNull, 0) < 0 || ::dup2(nLog, 1) < 0 || ::dup2(nLog, 2) < 0) {
                ::_exit(126);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (nLog >= 0) {
            ::close(nLog);
        }
        if (nNull >= 0) {
            ::close(nNull);
        }
        return m_nPid > 0;
    }

    pid_t Pid() const { return m_nPid; }

    bool IsRunning() {
        if (m_nPid <= 0) {
            return false;
        }
        if (::waitpid(m_nPid, nullptr, WNOHANG) == m_nPid) {
            m_nPid = -1;
            return false;
        }
        return true;
    }

    // SIGTERM, then up to watchdog for the end; true when it ended by itself.
    bool Stop(std::chrono::milliseconds watchdog) {
        if (!IsRunning()) {
            return true;
        }
        ::kill(m_nPid, SIGTERM);
        if (PollUntil([this] { return !IsRunning(); }, watchdog, 10ms)) {
            return true;
        }
        Kill();
        return false;
    }

    void Kill() {
        if (m_nPid > 0) {
            ::kill(m_nPid, SIGKILL);
            ::waitpid(m_nPid, nullptr, 0);
            m_nPid = -1;
        }
    }

    std::string LogTail(std::size_t nBytes = 3000) const {
        std::ifstream file(m_strLogFile);
        std::stringstream text;
        text << file.rdbuf();
        const std::string strAll = text.str();
        return strAll.size() > nBytes ? strAll.substr(strAll.size() - nBytes) : strAll;
    }

private:
    pid_t m_nPid = -1;
    std::string m_strLogFile;
};

// The application's scripting door, reached over the private session bus.
class CScriptClient {
public:
    ~CScriptClient() {
        if (m_pBus != nullptr) {
            sd_bus_flush_close_unref(m_pBus);
        }
    }

    bool Connect(const std::string& strAddress) {
        return sd_bus_new(&m_pBus) >= 0 && sd_bus_set_address(m_pBus, strAddress.c_str()) >= 0 &&
               sd_bus_set_bus_client(m_pBus, 1) >= 0 && sd_bus_start(m_pBus) >= 0;
    }

    bool ApplicationOwnsName() {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* pReply = nullptr;
        int nOwned = 0;
        const bool bOk =
            sd_bus_call_method(m_pBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", &error, &pReply, "s", CStudentScriptService::kServiceName) >= 0 &&
            sd_bus_message_read(pReply, "b", &nOwned) >= 0;
        sd_bus_error_free(&error);
        sd_bus_message_unref(pReply);
        return bOk && nOwned != 0;
    }

    // A question's answer ("isCO", "isAT"...), or nothing without one.
    std::optional<bool> Ask(const std::string& strCode) {
        sd_bus_message* pReply = Call(strCode, "");
        int nValue = 0;
        const bool bOk = pReply != nullptr && sd_bus_message_enter_container(pReply, 'v', "b") > 0 &&
                         sd_bus_message_read(pReply, "b", &nValue) >= 0;
        sd_bus_message_unref(pReply);
        return bOk ? std::optional<bool>(nValue != 0) : std::nullopt;
    }

    bool Command(const std::string& strCode, const std::string& strArgument) {
        sd_bus_message* pReply = Call(strCode, strArgument);
        sd_bus_message_unref(pReply);
        return pReply != nullptr;
    }

    // Polls the question until it gives the value.
    bool WaitFor(const std::string& strCode, bool bValue, std::chrono::milliseconds watchdog = 30s) {
        return PollUntil([&] { return Ask(strCode) == bValue; }, watchdog);
    }

private:
    sd_bus_message* Call(const std::string& strCode, const std::string& strArgument) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* pReply = nullptr;
        if (sd_bus_call_method(m_pBus, CStudentScriptService::kServiceName, CStudentScriptService::kObjectPath,
                               CStudentScriptService::kInterface, "Command", &error, &pReply, "ss", strCode.c_str(),
                               strArgument.c_str()) < 0) {
            pReply = nullptr;
        }
        sd_bus_error_free(&error);
        return pReply;
    }

    sd_bus* m_pBus = nullptr;
};

// Reads single pixels of the screen, and finds the browser's window, on a
// connection of the benchmark's own.
class CScreenProbe {
public:
    ~CScreenProbe() { Close(); }

    // Before the X server goes: Xlib ends the process on a lost connection.
    void Close() {
        if (m_pDisplay != nullptr) {
            XCloseDisplay(m_pDisplay);
            m_pDisplay = nullptr;
        }
    }

    bool Open() {
        m_pDisplay = XOpenDisplay(nullptr);
        return m_pDisplay != nullptr;
    }

    unsigned long Pixel(int x, int y) {
        XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
        if (pImage == nullptr) {
            return 0;
        }
        const unsigned long nPixel = XGetPixel(pImage, 0, 0) & 0xFFFFFF;
        XDestroyImage(pImage);
        return nPixel;
    }

    // The centre, in screen coordinates, of the managed window of the
    // process, once the window manager lists it.
    std::optional<std::pair<int, int>> WindowCentre(pid_t nPid) {
        const Atom clients = XInternAtom(m_pDisplay, "_NET_CLIENT_LIST", False);
        const Atom pidAtom = XInternAtom(m_pDisplay, "_NET_WM_PID", False);
        std::optional<std::pair<int, int>> centre;
        for (const unsigned long nWindow : Property(DefaultRootWindow(m_pDisplay), clients, XA_WINDOW)) {
            const auto owner = Property(nWindow, pidAtom, XA_CARDINAL);
            XWindowAttributes attributes{};
            Window child = 0;
            int x = 0;
            int y = 0;
            if (owner.size() == 1 && static_cast<pid_t>(owner[0]) == nPid &&
                XGetWindowAttributes(m_pDisplay, nWindow, &attributes) != 0 &&
                XTranslateCoordinates(m_pDisplay, nWindow, DefaultRootWindow(m_pDisplay), attributes.width / 2,
                                      attributes.height / 2, &x, &y, &child) != 0) {
                centre = std::make_pair(x, y);
            }
        }
        return centre;
    }

private:
    std::vector<unsigned long> Property(Window window, Atom property, Atom type) {
        Atom actual = None;
        int nFormat = 0;
        unsigned long nItems = 0;
        unsigned long nAfter = 0;
        unsigned char* pData = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(m_pDisplay, window, property, 0, 1024, False, type, &actual, &nFormat, &nItems, &nAfter,
                               &pData) == Success &&
            pData != nullptr && nFormat == 32) {
            const auto* pValues = reinterpret_cast<const unsigned long*>(pData);
            values.assign(pValues, pValues + nItems);
        }
        if (pData != nullptr) {
            XFree(pData);
        }
        return values;
    }

    Display* m_pDisplay = nullptr;
};

// What the run needs from start to end; made by the first phase.
struct CRun {
    std::filesystem::path folder;
    std::unique_ptr<orlune::test::XvfbServer> spXvfb;
    CChild windowManager;
    CChild sessionBus;
    CChild browser;
    CChild empty;
    CChild student;
    std::unique_ptr<COrluneNetnsLab> spLab;
    std::unique_ptr<CLabProcess> spTeacher;
    CScriptClient script;
    CScreenProbe screen;
    std::pair<int, int> browserCentre;
    CMemory connected;
    std::string strFailure;
};
std::unique_ptr<CRun> g_spRun;
std::string g_strSelf;

bool Fail(const std::string& strWhy) {
    g_spRun->strFailure = strWhy;
    return false;
}

// True once a window manager announced itself on the root window.
bool WindowManagerRunning() {
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr) {
        return false;
    }
    const Atom check = XInternAtom(pDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int nFormat = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* pData = nullptr;
    const bool bFound = XGetWindowProperty(pDisplay, DefaultRootWindow(pDisplay), check, 0, 1, False, XA_WINDOW, &type,
                                           &nFormat, &nItems, &nAfter, &pData) == Success &&
                        nItems == 1;
    if (pData != nullptr) {
        XFree(pData);
    }
    XCloseDisplay(pDisplay);
    return bFound;
}

// "--browser-window": a plain managed X window, carrying its process id as
// window managers expect, until the process is ended.
int RunBrowserWindow() {
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr) {
        return 1;
    }
    const Window window = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 200, 150, 1000, 700, 0, 0,
                                              WhitePixel(pDisplay, DefaultScreen(pDisplay)));
    XStoreName(pDisplay, window, "A web browser");
    const long nPid = ::getpid();
    XChangeProperty(pDisplay, window, XInternAtom(pDisplay, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&nPid), 1);
    XMapWindow(pDisplay, window);
    XFlush(pDisplay);
    for (;;) {
        XEvent event;
        XNextEvent(pDisplay, &event);
    }
}

void WriteFile(const std::filesystem::path& path, const std::string& strText) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << strText;
}

std::string Plist(const std::string& strEntries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           strEntries + "</dict>\n</plist>\n";
}

bool StartEverything() {
    CRun& run = *g_spRun;
    run.folder = orlune::test::MakeTempFolder("orlune-bench-student-idle-");
    if (run.folder.empty()) {
        return Fail("no temporary folder");
    }
    ::chmod(run.folder.c_str(), 0700);
    const auto home = run.folder / "home";
    const auto runtime = run.folder / "run";
    const auto prefix = run.folder / "prefix";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // Kept running, open enrolment allowed; no analytics hit leaves.
    WriteFile(prefix / "etc/orlune/com.zelto.orlune-student.plist",
              Plist("<key>StartupType</key><integer>0</integer>\n<key>AllowOpenEnrollment</key><true/>\n"));
    WriteFile(home / ".config/zelto/com.zelto.orlune-student.plist", Plist("<key>AnalyticsDisabled</key><true/>\n"));

    run.spXvfb = std::make_unique<orlune::test::XvfbServer>();
    if (!run.spXvfb->Start("1920x1080x24", 30000)) {
        return Fail("Xvfb: " + run.spXvfb->Error());
    }
    const std::string strBusAddress = "unix:path=" + (run.folder / "session-bus").string();
    ::setenv("DISPLAY", run.spXvfb->Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", strBusAddress.c_str(), 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (run.folder / "no-system-bus").string()).c_str(), 1);

    if (!run.windowManager.Start({"/usr/bin/openbox", "--sm-disable", "--config-file", "/dev/null"}, -1,
                                 (run.folder / "openbox.log").string()) ||
        !PollUntil(WindowManagerRunning, 30s, 20ms)) {
        return Fail("openbox did not start");
    }
    if (!run.sessionBus.Start({"/usr/bin/dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                               "--address=" + strBusAddress},
                              -1, (run.folder / "dbus.log").string()) ||
        !PollUntil([&] { return run.script.Connect(strBusAddress); }, 30s, 20ms)) {
        return Fail("the session bus did not start");
    }
    // The browser: this program under a browser's process name.
    const auto browserCopy = run.folder / "firefox";
    std::error_code error;
    std::filesystem::copy_file(g_strSelf, browserCopy, error);
    if (error ||
        !run.browser.Start({browserCopy.string(), "--browser-window"}, -1, (run.folder / "browser.log").string())) {
        return Fail("the browser window did not start");
    }
    std::optional<std::pair<int, int>> centre;
    if (!run.screen.Open() ||
        !PollUntil([&] { return (centre = run.screen.WindowCentre(run.browser.Pid())).has_value(); }, 30s, 20ms)) {
        return Fail("the browser window was never managed");
    }
    run.browserCentre = *centre;

    run.spLab = std::make_unique<COrluneNetnsLab>(2);
    if (!run.spLab->IsReady()) {
        return Fail("no classroom network: " + run.spLab->GetReason());
    }
    run.spTeacher = std::make_unique<CLabProcess>(
        "teacher", run.spLab->GetNamespaceFd(0),
        std::vector<std::string>{ORLUNE_LAB_PROGRAM, "teacher", "--name", kTeacherName, "--machine-id", "LAB-T"},
        (run.folder / "teacher.log").string());
    if (!run.spTeacher->WaitFor("ready") || !run.spTeacher->Do("classroom open Bench") || !run.spTeacher->Do("start") ||
        !run.spTeacher->WaitFor("state Started")) {
        return Fail("the teacher's classroom did not start:\n" + run.spTeacher->LogTail());
    }

    const auto readyFile = run.folder / "empty-window-ready";
    if (!run.empty.Start({ORLUNE_EMPTY_WINDOW_PROGRAM, readyFile.string()}, -1,
                         (run.folder / "empty-window.log").string())) {
        return Fail("the empty window program did not start");
    }
    // Its local messaging looks for the daemon in a folder of the run's own.
    std::filesystem::create_directories(run.folder / "ipc");
    if (!run.student.Start({g_options.strStudentProgram, "--machine-file-prefix=" + prefix.string(),
                            "--run-dir=" + (run.folder / "ipc").string()},
                           run.spLab->GetNamespaceFd(1), (run.folder / "student.log").string())) {
        return Fail("orlune-student did not start");
    }
    if (!PollUntil([&] { return run.script.ApplicationOwnsName() && run.script.Ask("isCO") == false; })) {
        return Fail("orlune-student never answered on its bus:\n" + run.student.LogTail());
    }
    if (!PollUntil([&] { return std::filesystem::exists(readyFile); })) {
        return Fail("the empty window never painted:\n" + run.empty.LogTail());
    }
    return true;
}

void SetMemoryCounters(benchmark::State& state, const CMemory& student, const CMemory& empty) {
    state.counters["student_rss_mib"] = student.dRssMiB;
    state.counters["student_pss_mib"] = student.dPssMiB;
    state.counters["empty_rss_mib"] = empty.dRssMiB;
    state.counters["empty_pss_mib"] = empty.dPssMiB;
    state.counters["ratio_rss_to_empty"] = empty.dRssMiB > 0 ? student.dRssMiB / empty.dRssMiB : 0;
    state.counters["ratio_pss_to_empty"] = empty.dPssMiB > 0 ? student.dPssMiB / empty.dPssMiB : 0;
}

// Both programs' memory now, or a failure.
bool ReadBoth(CMemory& student, CMemory& empty) {
    const auto studentNow = ReadMemory(g_spRun->student.Pid());
    const auto emptyNow = ReadMemory(g_spRun->empty.Pid());
    if (!studentNow || !emptyNow) {
        return Fail("a program ended:\n" + g_spRun->student.LogTail());
    }
    student = *studentNow;
    empty = *emptyNow;
    return true;
}

// The run is usable for the next phase; skips the phase otherwise.
bool Ready(benchmark::State& state) {
    if (!g_spRun) {
        state.SkipWithError("the phases run in order from AfterStart");
        return false;
    }
    if (!g_spRun->strFailure.empty()) {
        state.SkipWithError(("an earlier phase failed: " + g_spRun->strFailure).c_str());
        return false;
    }
    return true;
}

void SkipWithFailure(benchmark::State& state) {
    state.SkipWithError(g_spRun->strFailure.c_str());
}

// Both programs left alone for nSeconds: CPU as a share of one core.
bool Rest(benchmark::State& state, int nSeconds) {
    CRun& run = *g_spRun;
    const double dStudentBefore = CpuSecondsOf(run.student.Pid()).value_or(0);
    const double dEmptyBefore = CpuSecondsOf(run.empty.Pid()).value_or(0);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
    const double dWall = std::chrono::duration<double>(Clock::now() - start).count();
    if (!run.student.IsRunning() || !run.empty.IsRunning()) {
        return Fail("a program ended while at rest:\n" + run.student.LogTail());
    }
    const double dStudent = (CpuSecondsOf(run.student.Pid()).value_or(0) - dStudentBefore) / dWall * 100.0;
    const double dEmpty = (CpuSecondsOf(run.empty.Pid()).value_or(0) - dEmptyBefore) / dWall * 100.0;
    state.counters["student_cpu_pct"] = dStudent;
    state.counters["empty_cpu_pct"] = dEmpty;
    state.counters["cpu_pct_above_empty"] = dStudent - dEmpty;
    return true;
}

void BM_AfterStart(benchmark::State& state) {
    for (auto _ : state) {
        g_spRun = std::make_unique<CRun>();
        CMemory student;
        CMemory empty;
        // Whatever the application sets up late is done after a short while.
        if (!StartEverything() || (std::this_thread::sleep_for(2s), !ReadBoth(student, empty))) {
            SkipWithFailure(state);
            return;
        }
        SetMemoryCounters(state, student, empty);
    }
}

void BM_Idle(benchmark::State& state) {
    for (auto _ : state) {
        if (!Ready(state)) {
            return;
        }
        CMemory student;
        CMemory empty;
        if (!Rest(state, g_options.nIdleSeconds) || !ReadBoth(student, empty)) {
            SkipWithFailure(state);
            return;
        }
        SetMemoryCounters(state, student, empty);
    }
}

void BM_Connected(benchmark::State& state) {
    for (auto _ : state) {
        if (!Ready(state)) {
            return;
        }
        CRun& run = *g_spRun;
        // The classroom shows in the window once its announcement arrived;
        // "CLCO" joins it from there.
        const bool bJoined = PollUntil(
            [&] { return run.script.Command("CLCO", kTeacherName) && run.script.WaitFor("isCO", true, 2s); }, 60s, 0ms);
        if (!bJoined || !run.spTeacher->Do("select all")) {
            Fail("the application did not join the classroom:\n" + run.student.LogTail());
            SkipWithFailure(state);
            return;
        }
        CMemory empty;
        if (!Rest(state, g_options.nConnectedSeconds) || !ReadBoth(run.connected, empty)) {
            SkipWithFailure(state);
            return;
        }
        SetMemoryCounters(state, run.connected, empty);
    }
}

// nCycles starts and stops of a feature from the teacher, each seen by the
// application (its answer to the question) and on the screen (the pixel at
// the point changes while the feature runs and comes back after); the
// growth from the end of the Connected phase, and how long the teacher's
// start took to reach the screen.
void Cycles(benchmark::State& state, const std::string& strStart, const std::string& strStop,
            const std::string& strQuestion, const std::function<std::pair<int, int>()>& point) {
    for (auto _ : state) {
        if (!Ready(state)) {
            return;
        }
        CRun& run = *g_spRun;
        const auto [x, y] = point();
        const unsigned long nPlain = run.screen.Pixel(x, y);
        std::optional<CMemory> warm;
        double dShownSumMs = 0;
        double dShownMaxMs = 0;
        for (int n = 0; n < g_options.nCycles; ++n) {
            const auto sent = Clock::now();
            if (!run.spTeacher->Do(strStart) || !run.script.WaitFor(strQuestion, true) ||
                !PollUntil([&] { return run.screen.Pixel(x, y) != nPlain; }, 10s, 2ms)) {
                Fail(strStart + " did not reach the application's screen:\n" + run.student.LogTail());
                break;
            }
            const double dMs = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            dShownSumMs += dMs;
            dShownMaxMs = std::max(dShownMaxMs, dMs);
            if (!run.spTeacher->Do(strStop) || !run.script.WaitFor(strQuestion, false) ||
                !PollUntil([&] { return run.screen.Pixel(x, y) == nPlain; }, 10s, 2ms)) {
                Fail(strStop + " did not clear the application's screen:\n" + run.student.LogTail());
                break;
            }
            if (n + 1 == kWarmUpCycles) {
                warm = ReadMemory(run.student.Pid());
            }
        }
        const auto now = ReadMemory(run.student.Pid());
        if (!run.strFailure.empty() || !now) {
            SkipWithFailure(state);
            return;
        }
        state.counters["student_rss_mib"] = now->dRssMiB;
        state.counters["student_pss_mib"] = now->dPssMiB;
        state.counters["rss_growth_mib"] = now->dRssMiB - run.connected.dRssMiB;
        state.counters["pss_growth_mib"] = now->dPssMiB - run.connected.dPssMiB;
        state.counters["to_screen_ms_mean"] = dShownSumMs / g_options.nCycles;
        state.counters["to_screen_ms_max"] = dShownMaxMs;
        if (warm && g_options.nCycles > kWarmUpCycles) {
            state.counters["rss_kib_per_cycle_after_10"] =
                (now->dRssMiB - warm->dRssMiB) * 1024.0 / (g_options.nCycles - kWarmUpCycles);
        }
    }
}

// The shield covers the whole screen: a corner shows it.
void BM_AttentionCycles(benchmark::State& state) {
    Cycles(state, "attention text Eyes on the board", "attention stop", "isAT", [] { return std::make_pair(4, 4); });
}

// The cover lies over the browser window below its title strip.
void BM_WebCycles(benchmark::State& state) {
    Cycles(state, "web start", "web stop", "isLW", [] { return g_spRun->browserCentre; });
}

BENCHMARK(BM_AfterStart)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Idle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Connected)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AttentionCycles)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WebCycles)->Iterations(1)->Unit(benchmark::kSecond);

// Ends every program of the run.
void Finish() {
    if (!g_spRun) {
        return;
    }
    CRun& run = *g_spRun;
    // With startup type 0 the application runs until log-out and ignores
    // SIGTERM: it leaves the classroom, then it is killed.
    if (run.student.IsRunning()) {
        run.script.Command("CLDC", "");
        run.script.WaitFor("isCO", false, 10s);
        run.student.Kill();
    }
    run.empty.Stop(10s);
    if (run.spTeacher) {
        run.spTeacher->Send("quit");
        run.spTeacher->Finish();
        run.spTeacher.reset();
    }
    run.spLab.reset();
    run.browser.Kill();
    run.screen.Close();
    run.sessionBus.Stop(5s);
    run.windowManager.Stop(5s);
    run.spXvfb.reset();
    std::error_code error;
    if (!run.folder.empty()) {
        std::filesystem::remove_all(run.folder, error);
    }
    g_spRun.reset();
}

int Option(const std::string& strArg, const std::string& strName, int nCurrent) {
    if (strArg.rfind(strName, 0) != 0) {
        return nCurrent;
    }
    return std::max(1, std::atoi(strArg.c_str() + strName.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--browser-window") {
        return RunBrowserWindow();
    }
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        g_options.nIdleSeconds = Option(strArg, "--idle-seconds=", g_options.nIdleSeconds);
        g_options.nConnectedSeconds = Option(strArg, "--connected-seconds=", g_options.nConnectedSeconds);
        g_options.nCycles = Option(strArg, "--cycles=", g_options.nCycles);
        const std::string strProgram = "--student-program=";
        if (strArg.rfind(strProgram, 0) == 0) {
            g_options.strStudentProgram = strArg.substr(strProgram.size());
        }
    }
    if (::getuid() != 0 || !orlune::test::InPrivateNetns()) {
        std::fprintf(stderr,
                     "bench_student_idle needs root inside scripts/netns-run (network namespaces for the "
                     "classroom)\n");
        return 1;
    }
    if (::access("/usr/bin/openbox", X_OK) != 0 || ::access("/usr/bin/dbus-daemon", X_OK) != 0 ||
        orlune::test::XvfbServer::FindProgram().empty()) {
        std::fprintf(stderr, "bench_student_idle needs Xvfb, openbox and dbus-daemon\n");
        return 1;
    }
    if (const std::string strError = orlune::test::MakePrivateX11SocketFolder(); !strError.empty()) {
        std::fprintf(stderr, "bench_student_idle: %s\n", strError.c_str());
        return 1;
    }
    g_strSelf = std::filesystem::canonical("/proc/self/exe").string();
    CBenchSummary::Get().RecordCounters(
        "idle_pss", {"the student application's proportional memory after start", "BM_AfterStart", "student_pss_mib",
                     "an empty Qt window program", "empty_pss_mib", "ratio_pss_to_empty", "MiB",
                     CBenchSummary::Aim::eNone, 0, false});
    CBenchSummary::Get().RecordCounters(
        "idle_cpu", {"the student application's CPU at rest", "BM_Idle", "student_cpu_pct",
                     "an empty Qt window program", "empty_cpu_pct", "", "%", CBenchSummary::Aim::eNone, 0, false});
    CBenchSummary::RunSpecified();
    Finish();
    benchmark::Shutdown();
    CBenchSummary::Get().Print("bench_student_idle");
    return 0;
}
