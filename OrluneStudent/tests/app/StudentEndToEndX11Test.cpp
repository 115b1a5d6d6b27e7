#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/DesktopIdentity.h"
#include "LabProcess.h"
#include "LabScreen.h"
#include "OrluneNetnsLab.h"
#include "OrluneQtTestLoop.h"
#include "PrivateX11SocketFolder.h"
#include "app/StudentComputer.h"
#include "scripting/StudentScriptService.h"
#include "TestProcess.h"

// Xlib last: its macros (Bool, Status, None) break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "CX11InputInjector.h"
#include "TestXSession.h"
#include "OrluneQtTestMain.h"

// The student computer as a whole: the daemon, started as root would start it
// at boot, keeps the real student application running in a network namespace
// of its own on a private X server with a window manager, a private session
// bus with a stand-in tray watcher and a private system bus with a stand-in
// logind. Every step waits for what the previous one caused before the next.

using namespace std::chrono_literals;
using namespace orlune;

namespace {

// Generous: the application is a sanitizer build and the machine is shared.
constexpr auto kWatchdog = test::CStudentComputer::kWatchdog;

// The lab's teacher: its computer name is what "CLCO" is given.
constexpr const char* kTeacherName = "LabTeacher";
constexpr const char* kClassroomName = "Physics";
constexpr unsigned kTeacherHost = 0;
constexpr unsigned kStudentHost = 1;

// Why the process could not prepare the X session; empty when it could.
std::string g_strSetUpError;

class StudentEndToEndX11Test : public testing::Test, protected test::CStudentComputer {
protected:
    void SetUp() override {
        const std::string strUnavailable = Unavailable();
        if (!strUnavailable.empty()) {
            GTEST_SKIP() << strUnavailable;
        }
        ASSERT_TRUE(g_strSetUpError.empty()) << g_strSetUpError;
        // The teacher's computer and the student's, on one bridge.
        m_spLab = std::make_unique<COrluneNetnsLab>(2);
        if (!m_spLab->IsReady()) {
            GTEST_SKIP() << m_spLab->GetReason();
        }
        SetUpStudentComputer("1920x1080x24");
    }

    void TearDown() override {
        m_spInjector.reset();
        m_spProbe.reset();
        if (m_spTeacher) {
            if (HasFailure()) {
                std::string strLines;
                for (const std::string& strLine : m_spTeacher->Lines()) {
                    strLines += "  " + strLine + "\n";
                }
                ADD_FAILURE() << "the teacher printed:\n"
                              << strLines << m_spTeacher->LogTail() << "the application logged:\n"
                              << AppLog();
            }
            m_spTeacher.reset();
        }
        TearDownStudentComputer();
    }

    void StartDaemon() { CStudentComputer::StartDaemon(m_spLab->GetNamespaceFd(kStudentHost)); }

    // The lab's teacher core on the teacher's computer.
    void StartTeacher() {
        m_spTeacher = std::make_unique<CLabProcess>(
            "teacher", m_spLab->GetNamespaceFd(kTeacherHost),
            std::vector<std::string>{ORLUNE_LAB_PROGRAM, "teacher", "--name", kTeacherName, "--machine-id", "LAB-T",
                                     "--log-level", "info"},
            (m_folder / "teacher.log").string());
        ASSERT_TRUE(m_spTeacher->WaitFor("ready")) << m_spTeacher->LogTail();
    }
    CLabProcess& Teacher() { return *m_spTeacher; }
    // Network time-outs in the teacher's log so far.
    std::size_t TeacherTimeOuts() const {
        std::ifstream file(m_folder / "teacher.log");
        std::size_t nCount = 0;
        for (std::string strLine; std::getline(file, strLine);) {
            nCount +=
                strLine.find("TimedOut") != std::string::npos || strLine.find("timed out") != std::string::npos ? 1 : 0;
        }
        return nCount;
    }

    // "CLCO" once the teacher's classroom is in the window's list (its row
    // added after it was last removed or joined, which takes the row away);
    // true once the application says it is connected.
    bool JoinByTeacherName() {
        const auto Last = [](const std::string& strLog, const std::string& strText) {
            const auto nAt = strLog.rfind(strText);
            return nAt == std::string::npos ? -1 : static_cast<long>(nAt);
        };
        if (!RunMainLoopUntil(
                [&] {
                    const std::string strLog = AppLog();
                    const std::string strClassroom = std::string(" ") + kClassroomName + "\n";
                    return Last(strLog, "MainViewController::notificationAddClassroom" + strClassroom) >
                           std::max(Last(strLog, "MainViewController::notificationRemoveClassroom" + strClassroom),
                                    Last(strLog, "StudentScriptController -classroomConnected connected"));
                },
                kWatchdog)) {
            ADD_FAILURE() << "the classroom never reached the window's list";
            return false;
        }
        const std::size_t nBefore = AppLogCount("connectToClassroomForTeacherName connecting...");
        Script("CLCO", QString::fromLatin1(kTeacherName));
        if (AppLogCount("connectToClassroomForTeacherName connecting...") != nBefore + 1 &&
            !RunMainLoopUntil(
                [&] { return AppLogCount("connectToClassroomForTeacherName connecting...") == nBefore + 1; },
                kWatchdog)) {
            ADD_FAILURE() << "CLCO found no classroom of " << kTeacherName;
            return false;
        }
        return ScriptSays("isCO", true);
    }

    // True while another client holds the keyboard (a grab of our own fails).
    bool KeyboardHeldElsewhere() {
        const int nResult =
            XGrabKeyboard(m_spX->Get(), m_spX->Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (nResult == GrabSuccess) {
            XUngrabKeyboard(m_spX->Get(), CurrentTime);
        }
        XSync(m_spX->Get(), False);
        return nResult == AlreadyGrabbed || nResult == GrabFrozen;
    }
    bool WaitInputLocked(bool bLocked) {
        return RunMainLoopUntil([&] { return KeyboardHeldElsewhere() == bLocked; }, kWatchdog);
    }

    // A key and a click from a third client, then the marker key: what the
    // test window read before the marker.
    std::optional<std::vector<XEvent>> TypeAndClick(bool bWithMarker) {
        m_spInjector->MoveTo(kProbe.x + kProbe.width / 2, kProbe.y + kProbe.height / 2);
        m_spInjector->Key(m_nKeyA, true, {});
        m_spInjector->Key(m_nKeyA, false, {});
        m_spInjector->Button(1, true);
        m_spInjector->Button(1, false);
        if (!bWithMarker) {
            return std::vector<XEvent>{};
        }
        return PressMarker();
    }
    std::optional<std::vector<XEvent>> PressMarker() {
        m_spInjector->Key(m_nMarker, true, {});
        m_spInjector->Key(m_nMarker, false, {});
        return m_spProbe->InputUntilKey(m_nMarker, kWatchdog);
    }
    // Input reaches the test window again: what was typed while locked was
    // dropped, and what is typed now arrives.
    // The test window takes the keyboard and the pointer for the check,
    // which only a client can do while no other holds them: windows the
    // application maps meanwhile (a demo window that the window manager
    // focuses) cannot take the marker from it.
    void ExpectInputFree(const char* pszWhen) {
        ASSERT_TRUE(m_spProbe->RaiseAndFocus());
        ::Display* pDisplay = m_spProbe->Get();
        const int nKeyboard =
            XGrabKeyboard(pDisplay, m_spProbe->Id(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        const int nPointer =
            XGrabPointer(pDisplay, m_spProbe->Id(), False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        const auto release = std::shared_ptr<void>(nullptr, [pDisplay](void*) {
            XUngrabPointer(pDisplay, CurrentTime);
            XUngrabKeyboard(pDisplay, CurrentTime);
            XSync(pDisplay, False);
        });
        ASSERT_EQ(nKeyboard, GrabSuccess) << pszWhen << ": another client holds the keyboard";
        ASSERT_EQ(nPointer, GrabSuccess) << pszWhen << ": another client holds the pointer";
        const auto dropped = PressMarker();
        ASSERT_TRUE(dropped) << pszWhen << ": the marker key never reached the test window";
        EXPECT_TRUE(dropped->empty()) << pszWhen << ": " << dropped->size() << " events typed while locked arrived";
        const auto typed = TypeAndClick(true);
        ASSERT_TRUE(typed) << pszWhen << ": the marker key never reached the test window";
        std::vector<int> types;
        for (const XEvent& event : *typed) {
            if (event.type != MotionNotify) {
                types.push_back(event.type);
            }
        }
        EXPECT_EQ(types, (std::vector<int>{KeyPress, KeyRelease, ButtonPress, ButtonRelease})) << pszWhen;
    }

    // Where the test window reads the third client's keys and clicks.
    static constexpr CRect kProbe{1500, 60, 300, 200};

    std::unique_ptr<COrluneNetnsLab> m_spLab;
    std::unique_ptr<test::TestWindow> m_spProbe;
    std::unique_ptr<CX11InputInjector> m_spInjector;
    unsigned m_nKeyA = 0;
    unsigned m_nMarker = 0;
    std::unique_ptr<CLabProcess> m_spTeacher;
};

TEST_F(StudentEndToEndX11Test, TheDaemonKeepsTheApplicationRunningForTheConsoleUser) {
    const QString strName = QString::fromLatin1(CStudentScriptService::kServiceName);
    StartDaemon();

    // The daemon starts the application, which takes its bus name.
    const auto first = OneCopyOwnsTheName(0);
    ASSERT_TRUE(first) << "no copy started by the daemon took " << strName.toStdString();
    // It runs in a network namespace of its own.
    EXPECT_NE(NetNamespace(*first), NetNamespace(::getpid()));
    EXPECT_FALSE(NetNamespace(*first).empty());
    EXPECT_EQ(NetNamespace(*first), m_spLab->RunIn(kStudentHost, [] { return NetNamespace(::gettid()); }));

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
    // takes the bus name. The daemon finds a copy by looking every poll
    // interval; only one it watches is one it sees end.
    ASSERT_TRUE(RunMainLoopUntil([&] { return DaemonWatches(*first); }, kWatchdog))
        << "the daemon never watched the first copy; it said:\n"
        << DaemonLines();
    ASSERT_EQ(::kill(*first, SIGKILL), 0);
    ASSERT_TRUE(WaitForOneCopy(*first, 10s)) << "no new copy within 10 s";
    const auto second = OneCopyOwnsTheName(*first);
    ASSERT_TRUE(second) << "no new copy took " << strName.toStdString();

    // Once the machine says "start at login only", a copy that ends is left
    // ended: the daemon reads the file again on its decision.
    ASSERT_TRUE(RunMainLoopUntil([&] { return DaemonWatches(*second); }, kWatchdog))
        << "the daemon never watched the new copy; it said:\n"
        << DaemonLines();
    WriteMachineFile(1);
    ASSERT_EQ(::kill(*second, SIGKILL), 0);
    ASSERT_TRUE(RunMainLoopUntil([&] { return DaemonSaid("preference is 1"); }, kWatchdog))
        << "the daemon made no decision after the copy ended; it said:\n"
        << DaemonLines();
    EXPECT_TRUE(DaemonSaid("terminated process with pid: " + std::to_string(*second)));
    EXPECT_TRUE(RunMainLoopUntil([&] { return Copies().empty(); }, kWatchdog));
    EXPECT_EQ(BusOwner(strName), 0);
}

// The teacher's side, one step after the other on one running application:
// the lab's teacher core on the teacher's computer of the lab, the
// application on the student's, a test window and a third X client that
// types and clicks.
TEST_F(StudentEndToEndX11Test, TheTeachersCommandsReachTheStudentsScreenAndTheDaemon) {
    StartDaemon();
    const auto app = OneCopyOwnsTheName(0);
    ASSERT_TRUE(app) << "no copy started by the daemon took the bus name";
    ASSERT_TRUE(WindowShowsConnected(*app, false)) << "the classroom window never showed up disconnected";

    // An open-enrolment classroom; "CLCO" with the teacher's computer name
    // joins it.
    StartTeacher();
    ASSERT_TRUE(Teacher().Do(std::string("classroom open ") + kClassroomName));
    ASSERT_TRUE(Teacher().Do("start"));
    ASSERT_TRUE(Teacher().WaitFor("state Started"));
    ASSERT_TRUE(JoinByTeacherName()) << "isCO never said true";
    const auto joined = Teacher().WaitFor("join");
    ASSERT_TRUE(joined) << "the teacher saw no student join";
    const std::string strJoin = Teacher().Lines()[*joined];
    const std::string strMachine = CLabProcess::Field(strJoin, "machine");
    // The student's own identity, as this computer and user give it.
    EXPECT_EQ(strMachine, CDesktopIdentity::MachineId("")) << strJoin;
    EXPECT_NE(strJoin.find(" user=" + CDesktopIdentity::UserName() + " ip="), std::string::npos) << strJoin;
    EXPECT_EQ(CLabProcess::Field(strJoin, "ip"), COrluneNetnsLab::GetAddressText(kStudentHost)) << strJoin;
    EXPECT_EQ(CLabProcess::Field(strJoin, "mac"), m_spLab->GetMacText(kStudentHost)) << strJoin;
    EXPECT_EQ(CLabProcess::Field(strJoin, "persistent"), "0") << strJoin;
    std::size_t nFrom = Teacher().LineCount();
    ASSERT_TRUE(Teacher().Do("students"));
    EXPECT_EQ(Teacher().Matching("student ", {"machine=" + strMachine, "connected=1"}, nFrom).size(), 1U);
    EXPECT_TRUE(WindowShowsConnected(*app, true)) << "the window never showed the classroom connected";
    ASSERT_TRUE(Teacher().Do("select all"));

    // The test window and the third client.
    m_spProbe =
        std::make_unique<test::TestWindow>(m_xvfb.Name(), kProbe.x, kProbe.y, kProbe.width, kProbe.height, true);
    ASSERT_TRUE(m_spProbe->IsReady());
    m_spInjector = std::make_unique<CX11InputInjector>(m_xvfb.Name());
    m_nKeyA = XKeysymToKeycode(m_spProbe->Get(), XK_a);
    m_nMarker = XKeysymToKeycode(m_spProbe->Get(), XK_z);
    ExpectInputFree("before any command");

    // Attention, white on red: the root is red at its corners and white in
    // the band of the text; input is locked.
    const std::vector<std::uint32_t> desktop{Pixel(2, 2), Pixel(1917, 2), Pixel(2, 1077), Pixel(1917, 1077)};
    ASSERT_TRUE(Teacher().Do("attention colors 0x00FFFFFF 0x000000FF"));
    ASSERT_TRUE(Teacher().Do("attention text LOOK AT THE TEACHER PLEASE"));
    constexpr std::uint32_t kRed = 0xFF0000;
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            return Near(Pixel(2, 2), kRed, 4) && Near(Pixel(1917, 2), kRed, 4) && Near(Pixel(2, 1077), kRed, 4) &&
                   Near(Pixel(1917, 1077), kRed, 4);
        },
        kWatchdog))
        << "the corners never turned red";
    EXPECT_GT(CountNear(0, 500, 1920, 80, 0xFFFFFF, 8), 100) << "no white text in the middle band";
    ASSERT_TRUE(WaitInputLocked(true)) << "the attention screen did not lock input";
    ASSERT_TRUE(TypeAndClick(false));
    EXPECT_TRUE(ScriptSays("isAT", true));
    nFrom = Teacher().LineCount();
    ASSERT_TRUE(Teacher().Do("attention stop"));
    ASSERT_TRUE(ScriptSays("isAT", false));
    ASSERT_TRUE(WaitInputLocked(false)) << "input stayed locked after the attention screen";
    // The desktop is back as it was. The shield had the input focus; once it
    // is gone the window manager hands the focus to a window of its own
    // choice, and the title bar of the classroom window (at the top left
    // corner) turns from inactive to active. The test window takes the
    // focus back, as it had it when the desktop was read, so that the
    // corners tell only whether the shield went.
    std::vector<std::uint32_t> corners;
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            if (!m_spProbe->RaiseAndFocus()) {
                return false;
            }
            corners = {Pixel(2, 2), Pixel(1917, 2), Pixel(2, 1077), Pixel(1917, 1077)};
            return corners == desktop;
        },
        kWatchdog))
        << "the red screen stayed: the corners show " << ::testing::PrintToString(corners) << ", the desktop showed "
        << ::testing::PrintToString(desktop);
    ExpectInputFree("after the attention screen");

    // Web blocking: a small X client copied under a browser's name is
    // covered below its title strip; after the stop it is not.
    const std::string strBrowser = (m_folder / "firefox").string();
    std::filesystem::copy_file(ORLUNE_BROWSER_STUB, strBrowser);
    ::chmod(strBrowser.c_str(), 0755);
    test::TestProcess browser;
    ASSERT_TRUE(browser.Start({strBrowser, "firefox"}));
    const auto made = browser.Ask("new 300 400 500 300");
    ASSERT_TRUE(made && made->rfind("ok ", 0) == 0);
    const auto client = static_cast<::Window>(std::stoul(made->substr(3)));
    const auto ClientOrigin = [&] {
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_spX->Get(), client, m_spX->Root(), 0, 0, &x, &y, &child);
        return std::make_pair(x, y);
    };
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return !Property(client, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty(); }, kWatchdog));
    const auto [nClientX, nClientY] = ClientOrigin();
    const int nTitle = static_cast<int>(Property(client, "_NET_FRAME_EXTENTS", XA_CARDINAL).at(2));
    ASSERT_GT(nTitle, 2) << "openbox gave the window no title strip";
    EXPECT_NE(Pixel(nClientX + 10, nClientY + 10), kWebCover);
    ASSERT_TRUE(Teacher().Do("web start"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Pixel(nClientX + 10, nClientY + 10) == kWebCover; }, kWatchdog))
        << "the browser window was never covered";
    EXPECT_EQ(Pixel(nClientX + 250, nClientY + 290), kWebCover);
    EXPECT_NE(Pixel(nClientX + 10, nClientY - nTitle / 2), kWebCover) << "the title strip is covered";
    EXPECT_TRUE(ScriptSays("isLW", true));
    ASSERT_TRUE(Teacher().Do("web stop"));
    ASSERT_TRUE(ScriptSays("isLW", false));
    EXPECT_TRUE(RunMainLoopUntil([&] { return Pixel(nClientX + 10, nClientY + 10) != kWebCover; }, kWatchdog))
        << "the cover stayed after the stop";
    browser.Stop();

    // A full-screen demo of the teacher's screen: the root shows the
    // teacher's pattern fitted to 1920 x 1080 (three times 640 x 360), and
    // input is locked.
    constexpr std::uint32_t kSeed = 7;
    constexpr int kTeacherWidth = 640;
    constexpr int kTeacherHeight = 360;
    ASSERT_TRUE(Teacher().Do("screen " + std::to_string(kSeed)));
    ASSERT_TRUE(Teacher().Do("pointer 600 330"));
    const auto pattern = CLabScreen::Pattern(kTeacherWidth, kTeacherHeight, kSeed);
    const auto PatternShown = [&] {
        int nSamples = 0;
        int nMatching = 0;
        for (int ty = 32; ty < kTeacherHeight - 32; ty += 64) {
            for (int tx = 32; tx < kTeacherWidth - 64; tx += 64) {
                const std::size_t nAt = (static_cast<std::size_t>(ty) * kTeacherWidth + tx) * 4;
                const std::uint32_t nExpected =
                    (std::uint32_t{pattern[nAt + 2]} << 16) | (std::uint32_t{pattern[nAt + 1]} << 8) | pattern[nAt];
                ++nSamples;
                nMatching += Near(Pixel(tx * 3 + 1, ty * 3 + 1), nExpected, 24) ? 1 : 0;
            }
        }
        return nMatching * 10 >= nSamples * 9;
    };
    ASSERT_FALSE(PatternShown());
    ASSERT_TRUE(Teacher().Do("demo start 0"));
    ASSERT_TRUE(RunMainLoopUntil(PatternShown, kWatchdog)) << "the teacher's screen never filled the root";
    ASSERT_TRUE(WaitInputLocked(true)) << "the full-screen demo did not lock input";
    ASSERT_TRUE(TypeAndClick(false));
    EXPECT_TRUE(ScriptSays("isDF", true));
    EXPECT_EQ(Script("isDW"), QVariant(false));
    // In a window: input is free.
    ASSERT_TRUE(Teacher().Do("demo start 1"));
    ASSERT_TRUE(ScriptSays("isDW", true));
    EXPECT_EQ(Script("isDF"), QVariant(false));
    ASSERT_TRUE(WaitInputLocked(false)) << "input stayed locked in the windowed demo";
    ExpectInputFree("in the windowed demo");
    ASSERT_TRUE(Teacher().Do("demo stop"));
    ASSERT_TRUE(ScriptSays("isD ", false));
    EXPECT_EQ(Script("isDW"), QVariant(false));
    m_spProbe.reset();

    // A restart from the teacher reaches logind through the daemon.
    ASSERT_TRUE(Teacher().Do("control 1"));
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            const auto calls = LogindCalls();
            return std::find(calls.begin(), calls.end(), "Reboot(false)") != calls.end();
        },
        kWatchdog))
        << "logind was never asked to reboot";

    // Before sleep the application leaves the classroom: its leave is out
    // before the inhibitor goes. The application is stopped the moment the
    // test sees the inhibitor gone, as a sleeping computer would be, and the
    // teacher still sees the student leave, and not because a link of the
    // silent student timed out (the teacher drops a student whose picture
    // does not come within its socket time-out). After waking, "CLCO" joins
    // again.
    ASSERT_TRUE(RunMainLoopUntil([&] { return SleepInhibitors() == 1; }, kWatchdog)) << "no sleep inhibitor";
    nFrom = Teacher().LineCount();
    const std::size_t nTimeOutsBefore = TeacherTimeOuts();
    ASSERT_TRUE(EmitPrepareForSleep(true));
    ASSERT_TRUE(RunMainLoopUntil([&] { return SleepInhibitors() == 0; }, kWatchdog)) << "the inhibitor stayed";
    ASSERT_EQ(::kill(*app, SIGSTOP), 0);
    EXPECT_TRUE(Teacher().WaitFor("leave", {"machine=" + strMachine}, nFrom))
        << "the teacher never saw the student leave before it slept";
    EXPECT_EQ(TeacherTimeOuts(), nTimeOutsBefore) << "the student's leave came from a time-out:\n"
                                                  << Teacher().LogTail();
    ASSERT_EQ(::kill(*app, SIGCONT), 0);
    ASSERT_TRUE(ScriptSays("isCO", false));
    ASSERT_TRUE(EmitPrepareForSleep(false));
    ASSERT_TRUE(RunMainLoopUntil([&] { return SleepInhibitors() == 1; }, kWatchdog))
        << "the inhibitor was not taken again after waking";
    nFrom = Teacher().LineCount();
    ASSERT_TRUE(JoinByTeacherName()) << "no join after waking";
    EXPECT_TRUE(Teacher().WaitFor("join", {"machine=" + strMachine}, nFrom));

    // "CLDC": both sides say disconnected.
    nFrom = Teacher().LineCount();
    Script("CLDC");
    EXPECT_TRUE(ScriptSays("isCO", false));
    EXPECT_TRUE(Teacher().WaitFor("leave", {"machine=" + strMachine}, nFrom));
    EXPECT_TRUE(WindowShowsConnected(*app, false)) << "the window still shows the classroom connected";
    nFrom = Teacher().LineCount();
    ASSERT_TRUE(Teacher().Do("students"));
    // An open classroom keeps no student that left.
    EXPECT_TRUE(Teacher().Matching("student ", {"machine=" + strMachine, "connected=1"}, nFrom).empty());
    // The same copy ran throughout.
    EXPECT_EQ(Copies(), std::vector<pid_t>{*app});

    // The machine shuts down: the application ends on logind's news and the
    // SIGTERM that follows it, its bus calls ended and nothing leaked, and the
    // daemon starts no new copy.
    ASSERT_TRUE(AnnounceShutdown());
    ASSERT_EQ(::kill(*app, SIGTERM), 0);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies().empty(); }, kWatchdog)) << "the application did not end";
    EXPECT_TRUE(RunMainLoopUntil(
        [&] { return DaemonSaid("not starting the app for user root: the system is shutting down"); }, kWatchdog))
        << "the daemon said:\n"
        << DaemonLines();
    EXPECT_TRUE(Copies().empty());
    EXPECT_EQ(SanitizerReport(*app), "");
}

}  // namespace

// Qt's bus tray check keeps an introspection cache of the watcher for the
// life of the process, which LeakSanitizer reports at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QDBusMetaObject::createMetaObject\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (OnlyListingTests()) {
        return RUN_ALL_TESTS();
    }
    // The private folder needs root; without root the suite goes on without it.
    if (::getuid() == 0) {
        g_strSetUpError = test::MakePrivateX11SocketFolder();
    }
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
