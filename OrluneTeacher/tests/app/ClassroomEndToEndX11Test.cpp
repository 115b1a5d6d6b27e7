// Both programs together, as a teacher and a student meet them: the
// teacher's start-up runs in this process on one computer of the lab
// (network namespace) with an X server and window manager of its own, the
// student's daemon keeps the real student application running on another
// computer of the same network with its own X server, window manager, buses
// and stand-in logind. Every step is made by a hand on one of the two X
// servers and checked, on both screens, in the teacher's status line and in
// both logs, before the next.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classrooms/AddClassroomWindowController.h"
#include "classrooms/EditClassroomViewController.h"
#include "app/LoopbackTeacherCore.h"
#include "OrluneCollectionView.h"
#include "OrluneNetnsLab.h"
#include "settings/OrlunePlistDictionary.h"
#include "OrlunePopUpButton.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSavedEnvironment.h"
#include "OrluneToolbar.h"
#include "QSMDemoWindow.h"
#include "app/StudentComputer.h"
#include "app/TeacherComputer.h"
#include "app/TeacherEndToEndMain.h"
#include "liveview/TeacherLiveViewManager.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "scripting/TeacherScriptingCommands.h"
#include "app/TeacherPreferences.h"
#include "TestProcess.h"
#include "XvfbQtPlatform.h"

// Xlib last: its macros (Bool, Status, None) break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "CX11InputInjector.h"
#include "X11Connection.h"

#ifndef ORLUNE_BROWSER_STUB
#error "ORLUNE_BROWSER_STUB names the browser stand-in program"
#endif

using namespace orlune;

namespace {

constexpr unsigned kTeacherHost = 0;
constexpr unsigned kStudentHost = 1;
constexpr const char* kClassroomName = "Lab 3";

// What the student's desktop shows, as the X server stores it and as red,
// green and blue.
constexpr std::uint32_t kDesktop = 0x2850C8;
constexpr std::array<int, 3> kDesktopRgb{0x28, 0x50, 0xC8};

// Why the process could not prepare the teacher's X session; empty when it could.
std::string g_strSetUpError;
std::string g_strTeacherDisplay;

// The texts of the teacher's status line.
const QString kNotStarted = QStringLiteral("The class has not started");
const QString kNobody = QStringLiteral("No students connected");
const QString kOneConnected = QStringLiteral("1 student connected");
const QString kOneSelected = QStringLiteral("1 of 1 students selected");

// What the main window logs for every scripted action: scripting is no
// analytics category.
const std::string kScriptedHitLine =
    "TeacherMainWindowController recordHitEvent the action source5 is not an analytics category";

// The ERROR lines of a log, from line nFrom on.
std::vector<std::string> ErrorLines(const std::string& strLog, std::size_t& nSeen) {
    std::vector<std::string> found;
    std::size_t nLine = 0;
    std::size_t nAt = 0;
    while (nAt < strLog.size()) {
        const std::size_t nEnd = std::min(strLog.find('\n', nAt), strLog.size());
        if (nLine >= nSeen && strLog.compare(nAt, 7, "[ERROR]") == 0) {
            found.push_back(strLog.substr(nAt, nEnd - nAt));
        }
        ++nLine;
        nAt = nEnd + 1;
    }
    nSeen = nLine;
    return found;
}

std::string ReadFolder(const std::filesystem::path& folder) {
    std::string strAll;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream file(entry.path());
        strAll.append((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return strAll;
}

class ClassroomEndToEndX11Test : public testing::Test,
                                 protected test::CTeacherComputer,
                                 protected test::CStudentComputer {
protected:
    // The student's side is the slower one: a sanitizer build of a daemon
    // and an application.
    static constexpr auto kWatchdog = test::CStudentComputer::kWatchdog;

    void SetUp() override {
        const std::string strUnavailable = Unavailable();
        if (!strUnavailable.empty()) {
            GTEST_SKIP() << strUnavailable;
        }
        ASSERT_TRUE(g_strSetUpError.empty()) << g_strSetUpError;
        m_spLab = std::make_unique<COrluneNetnsLab>(2);
        if (!m_spLab->IsReady()) {
            GTEST_SKIP() << m_spLab->GetReason();
        }
        // What both screens show at each step, in the build folder unless
        // ORLUNE_SCREENSHOT_DIR names another.
        const char* pszShots = std::getenv("ORLUNE_SCREENSHOT_DIR");
        m_shots = pszShots && *pszShots ? std::filesystem::path(pszShots)
                                        : std::filesystem::path(ORLUNE_SCREENSHOT_FOLDER) / "classroom";
        std::filesystem::create_directories(m_shots);
        // The teacher's hand and eyes on its X server, while DISPLAY still
        // names it and this thread can reach its abstract socket.
        SetUpTeacherComputer();
        ASSERT_FALSE(HasFatalFailure());
        m_spTeacherX = std::make_unique<::Platform::X11Connection>(g_strTeacherDisplay);
        ASSERT_TRUE(m_spTeacherX->IsOpen());

        m_environment.Save({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DISPLAY",
                            "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"});
        SetUpStudentComputer("1920x1080x24");
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // A desktop of one colour, which the teacher's picture of the
        // student shows.
        XSetWindowBackground(m_spX->Get(), m_spX->Root(), kDesktop);
        XClearWindow(m_spX->Get(), m_spX->Root());
        XSync(m_spX->Get(), False);
        m_spHand = std::make_unique<CX11InputInjector>(m_xvfb.Name());
        ASSERT_TRUE(m_spHand->MoveTo(1900, 1060));
        // Started at login only: at the end of the walk the student's
        // program ends on SIGTERM (started always, it outlasts signals until
        // log-out) and stays ended.
        WriteMachineFile(1);
        ASSERT_FALSE(HasFatalFailure());
        // The student's computer starts; the daemon keeps the student's
        // environment as it is now.
        CStudentComputer::StartDaemon(m_spLab->GetNamespaceFd(kStudentHost));

        // The teacher's own home, preferences and log; analytics off.
        ::setenv("HOME", (m_folder / "teacher").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::setenv("DISPLAY", g_strTeacherDisplay.c_str(), 1);
        std::filesystem::create_directories(m_folder / "teacher/.config/zelto");
        COrlunePlistDictionary dict;
        dict.SetBool(CTeacherPreferences::kAnalyticsDisabled, true);
        // INFO lines too, for the log a failure shows.
        dict.SetUnsigned(CTeacherPreferences::kLoggingLevel, 1);
        std::ofstream(CTeacherPreferences::DefaultPath(), std::ios::binary) << dict.ToXml();
        m_teacherLog = m_folder / "teacher-log";
        EnterTeacherHost(m_spLab->GetNamespaceFd(kTeacherHost));
    }

    void TearDown() override {
        if (HasFailure() && !m_folder.empty()) {
            ADD_FAILURE() << "the teacher logged:\n"
                          << ReadFolder(m_teacherLog) << "the student logged:\n"
                          << AppLog() << "the daemon said:\n"
                          << DaemonLines();
        }
        m_browser.reset();
        m_spHand.reset();
        TearDownTeacherComputer();
        m_spTeacherX.reset();
        TearDownStudentComputer();
        m_environment.Restore();
    }

    // ---- the teacher's side ----------------------------------------------

    QString StatusLine() const { return Window()->numberOfStudentsTextField()->text(); }
    // Waits for the status line to read strText; false (with what it read)
    // when it does not within the watchdog.
    // A feature's toolbar button, clicked once the selection has enabled it.
    void UseFeature(ToolbarItemId eItem) {
        QWidget* pButton = Button(eItem);
        ASSERT_TRUE(WaitEnabled(pButton)) << "a feature stays grey with a connected student selected";
        Click(pButton);
    }

    // The status line, once it reads strText.
    void ExpectStatus(const QString& strText) {
        EXPECT_TRUE(RunMainLoopUntil([&] { return StatusLine() == strText; }, kWatchdog))
            << "the status line reads \"" << StatusLine().toStdString() << "\", not \"" << strText.toStdString()
            << "\"";
    }

    QWidget* Button(ToolbarItemId eItem) const { return Window()->toolbarButton(eItem); }

    // A short click on a button that opens its menu when held: the release
    // follows as soon as the button has taken the press, as a hand's does,
    // so that a slow turn of the loop between the two is no hold. Should the
    // menu open all the same, it is closed and the click fails.
    void ShortClick(OrlunePopUpButton* pButton) {
        bool bMenuOpened = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (pButton->menu() != nullptr && pButton->menu()->isVisible()) {
                bMenuOpened = true;
                pButton->menu()->close();
            }
        });
        watch.start(20);
        PressOn(pButton);
        const bool bDown = RunMainLoopUntil([&] { return pButton->isDown() || bMenuOpened; }, kWatchdog);
        Release();
        EXPECT_TRUE(RunMainLoopUntil([&] { return !pButton->isDown(); }, kWatchdog));
        EXPECT_TRUE(bDown) << "the button never took the press";
        EXPECT_FALSE(bMenuOpened) << "a short click opened the button's menu";
    }
    bool WaitEnabled(QWidget* pButton) {
        return RunMainLoopUntil([&] { return pButton->isVisible() && pButton->isEnabled(); }, kWatchdog);
    }

    // Types text on the teacher's keyboard into the focused widget.
    void Type(const std::string& strText) {
        for (const char ch : strText) {
            const std::string strKey = ch == ' ' ? "space" : std::string(1, ch);
            const KeySym sym = XStringToKeysym(strKey.c_str());
            const unsigned nCode = XKeysymToKeycode(m_spTeacherX->Get(), sym);
            ASSERT_NE(nCode, 0u) << "no key for " << ch;
            CX11InputInjector::Modifiers modifiers;
            modifiers.bShift = std::isupper(static_cast<unsigned char>(ch)) != 0;
            EXPECT_TRUE(Pointer().Key(nCode, true, modifiers));
            EXPECT_TRUE(Pointer().Key(nCode, false, modifiers));
        }
    }

    // The first-classroom dialog, worked by the teacher's hand: a name,
    // open enrolment, Done.
    void FillInTheFirstClassroom(QWidget* pModal) {
        auto* pDialog = dynamic_cast<AddClassroomWindowController*>(pModal);
        ASSERT_NE(pDialog, nullptr) << "the first window asked for is not the new-classroom window";
        EditClassroomViewController* pEditor = pDialog->editClassroomController();
        ASSERT_NE(pEditor, nullptr);
        // Placed by the window manager and given the keyboard before the
        // hand goes to it.
        ASSERT_TRUE(RunMainLoopUntil(
            [&] { return pEditor->classroomNameTxt()->isVisible() && pDialog->isActiveWindow(); }, kWatchdog))
            << "the new-classroom window never became the active one";
        Click(pEditor->classroomNameTxt());
        ASSERT_TRUE(RunMainLoopUntil([&] { return pEditor->classroomNameTxt()->hasFocus(); }, kWatchdog))
            << "the name field never took the keyboard";
        Type(kClassroomName);
        ASSERT_TRUE(RunMainLoopUntil(
            [&] { return pEditor->classroomNameTxt()->text() == QString::fromLatin1(kClassroomName); }, kWatchdog))
            << pEditor->classroomNameTxt()->text().toStdString();
        if (!pEditor->openEnrollmentBtn()->isChecked()) {
            // On the box itself: the widget may be wider than its label.
            QCheckBox* pOpen = pEditor->openEnrollmentBtn();
            ASSERT_TRUE(pOpen->isEnabled());
            ClickAt(pOpen->mapToGlobal(QPoint(8, pOpen->height() / 2)));
            ASSERT_TRUE(RunMainLoopUntil([&] { return pEditor->openEnrollmentBtn()->isChecked(); }, kWatchdog));
        }
        Shot("01-classroom-dialog", true, false);
        ASSERT_TRUE(WaitEnabled(pEditor->doneBtn()));
        Click(pEditor->doneBtn());
        ASSERT_TRUE(RunMainLoopUntil([&] { return !pDialog->isVisible(); }, kWatchdog)) << "Done left the window open";
    }

    // The visible window of the teacher's process that shows a demo or a
    // showcase; null while there is none.
    static QSMDemoWindow* DemoWindow() {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            if (auto* pDemo = dynamic_cast<QSMDemoWindow*>(pWidget); pDemo && pDemo->isVisible()) {
                return pDemo;
            }
        }
        return nullptr;
    }

    // Share of the area's pixels within 24 of the colour.
    static double ShareNear(const QImage& image, const QRect& area, const std::array<int, 3>& rgb) {
        const QRect inside = area.intersected(image.rect());
        if (inside.isEmpty()) {
            return 0;
        }
        long nNear = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                nNear += std::abs(qRed(pixel) - rgb[0]) <= 24 && std::abs(qGreen(pixel) - rgb[1]) <= 24 &&
                                 std::abs(qBlue(pixel) - rgb[2]) <= 24
                             ? 1
                             : 0;
            }
        }
        return static_cast<double>(nNear) / (static_cast<double>(inside.width()) * inside.height());
    }

    // ---- the student's side ----------------------------------------------

    // The student's whole screen.
    QImage StudentScreen() {
        XImage* pImage = XGetImage(m_spX->Get(), m_spX->Root(), 0, 0, 1920, 1080, AllPlanes, ZPixmap);
        if (pImage == nullptr) {
            return {};
        }
        QImage image(pImage->width, pImage->height, QImage::Format_RGB32);
        for (int y = 0; y < pImage->height; ++y) {
            auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < pImage->width; ++x) {
                pLine[x] = 0xFF000000u | (static_cast<std::uint32_t>(XGetPixel(pImage, x, y)) & 0xFFFFFFu);
            }
        }
        XDestroyImage(pImage);
        return image;
    }

    // The Join button of the student's window, once the window shows one:
    // the middle between the top and bottom edges of its green border, the
    // rows where a green run is a button's width (the window's green header
    // runs across the whole window).
    std::optional<QPoint> JoinButton(pid_t nApp) {
        std::optional<QPoint> found;
        RunMainLoopUntil([&] { return (found = JoinButtonNow(nApp)).has_value(); }, kWatchdog);
        return found;
    }
    // The Join button the student's window shows now, if any.
    std::optional<QPoint> JoinButtonNow(pid_t nApp) {
        constexpr int kButtonWidth = 80;
        const auto window = MainWindowOf(nApp);
        if (!window) {
            return std::nullopt;
        }
        XImage* pImage =
            XGetImage(m_spX->Get(), m_spX->Root(), window->x, window->y, static_cast<unsigned>(window->width),
                      static_cast<unsigned>(window->height), AllPlanes, ZPixmap);
        if (pImage == nullptr) {
            return std::nullopt;
        }
        QRect edges;
        for (int y = 0; y < window->height; ++y) {
            int nRunStart = -1;
            for (int x = 0; x <= window->width; ++x) {
                const bool bGreen =
                    x < window->width &&
                    Near(static_cast<std::uint32_t>(XGetPixel(pImage, x, y)) & 0xFFFFFF, kJoinButtonGreen, 6);
                if (bGreen && nRunStart < 0) {
                    nRunStart = x;
                } else if (!bGreen && nRunStart >= 0) {
                    const int nRun = x - nRunStart;
                    if (nRun >= kButtonWidth - 12 && nRun <= kButtonWidth + 4) {
                        edges |= QRect(nRunStart, y, nRun, 1);
                    }
                    nRunStart = -1;
                }
            }
        }
        XDestroyImage(pImage);
        if (edges.height() < 16) {
            return std::nullopt;
        }
        return edges.center() + QPoint(window->x, window->y);
    }

    void StudentClickAt(const QPoint& at) {
        EXPECT_TRUE(m_spHand->MoveTo(at.x(), at.y()));
        EXPECT_TRUE(m_spHand->Button(1, true));
        EXPECT_TRUE(m_spHand->Button(1, false));
    }

    Atom AtomOf(const char* pszName) { return XInternAtom(m_spX->Get(), pszName, False); }
    // A window's title as the window manager reads it.
    std::string Title(::Window window) {
        std::string strTitle;
        Atom actual = None;
        int nFormat = 0;
        unsigned long nItems = 0;
        unsigned long nAfter = 0;
        unsigned char* pData = nullptr;
        if (XGetWindowProperty(m_spX->Get(), window, AtomOf("_NET_WM_NAME"), 0, 1024, False, AtomOf("UTF8_STRING"),
                               &actual, &nFormat, &nItems, &nAfter, &pData) == Success &&
            pData != nullptr && nFormat == 8) {
            strTitle.assign(reinterpret_cast<const char*>(pData), nItems);
        }
        if (pData != nullptr) {
            XFree(pData);
        }
        return strTitle;
    }
    bool Allows(::Window window, const char* pszAction) {
        const auto actions = Property(window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
        return std::find(actions.begin(), actions.end(), AtomOf(pszAction)) != actions.end();
    }
    // The viewable window of the process other than its main window (the
    // student's window of classrooms) that came last.
    std::optional<::Window> OtherWindowOf(pid_t nApp, ::Window notThis) {
        const auto windows = WindowsOf(nApp);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (*it != notThis) {
                return *it;
            }
        }
        return std::nullopt;
    }
    // The student's window of classrooms.
    std::optional<::Window> ClassroomWindowOf(pid_t nApp) {
        for (const ::Window window : WindowsOf(nApp)) {
            const auto rect = Geometry(window);
            if (rect && rect->width < 600) {
                return window;
            }
        }
        return std::nullopt;
    }

    // Asks the window to close as the window manager's close action does;
    // true when it is still shown once its client has read the request (the
    // answers to pings sent after it have come back), false as soon as it
    // is gone.
    bool SurvivesCloseRequest(::Window window) {
        ::Display* pDisplay = m_spX->Get();
        XSelectInput(pDisplay, m_spX->Root(), SubstructureNotifyMask);
        const auto Send = [&](Atom protocol, long nStamp) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = AtomOf("WM_PROTOCOLS");
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(protocol);
            event.xclient.data.l[1] = nStamp;
            event.xclient.data.l[2] = static_cast<long>(window);
            XSendEvent(pDisplay, window, False, NoEventMask, &event);
            XFlush(pDisplay);
        };
        const auto Shown = [&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(pDisplay, window, &attributes) != 0 && attributes.map_state == IsViewable;
        };
        Send(AtomOf("WM_DELETE_WINDOW"), CurrentTime);
        bool bShown = true;
        // Two pings: the close the first one follows may be handled on the
        // turn of the client's loop after the one that answers it.
        for (long nStamp : {4711L, 4712L}) {
            Send(AtomOf("_NET_WM_PING"), nStamp);
            bool bAnswered = false;
            RunMainLoopUntil(
                [&] {
                    while (XPending(pDisplay) > 0) {
                        XEvent event{};
                        XNextEvent(pDisplay, &event);
                        bAnswered =
                            bAnswered ||
                            (event.type == ClientMessage && event.xclient.message_type == AtomOf("WM_PROTOCOLS") &&
                             static_cast<Atom>(event.xclient.data.l[0]) == AtomOf("_NET_WM_PING") &&
                             event.xclient.data.l[1] == nStamp);
                    }
                    bShown = Shown();
                    return bAnswered || !bShown;
                },
                kWatchdog);
            if (!bShown || !bAnswered) {
                break;
            }
        }
        XSelectInput(pDisplay, m_spX->Root(), NoEventMask);
        return bShown && Shown();
    }

    // ---- both ------------------------------------------------------------

    // The screens of the step, when ORLUNE_SCREENSHOT_DIR names a folder.
    void Shot(const std::string& strName, bool bTeacher, bool bStudent) {
        if (m_shots.empty()) {
            return;
        }
        if (bTeacher) {
            EXPECT_TRUE(Screen().save(QString::fromStdString((m_shots / (strName + "-teacher.png")).string())));
        }
        if (bStudent) {
            EXPECT_TRUE(StudentScreen().save(QString::fromStdString((m_shots / (strName + "-student.png")).string())));
        }
    }

    // A script command to the teacher, as the session bus hands it on.
    QVariant TeacherScript(const char* pszCode, std::optional<QString> strArgument = std::nullopt) {
        return TeacherScriptingCommands::performDefaultImplementation(Teacher()->getScriptController(),
                                                                      QString::fromLatin1(pszCode), strArgument);
    }

    // The ERROR lines since the last look are those a step makes on
    // purpose: each text on as many lines as given (the log is written
    // behind the program, so they are waited for), and no other.
    void ExpectOnlyTheseErrors(const char* pszStep, const std::vector<std::pair<std::string, std::size_t>>& texts) {
        const auto Lines = [&](bool bConsume) {
            std::size_t nTeacher = m_nTeacherLinesSeen;
            std::size_t nStudent = m_nStudentLinesSeen;
            std::vector<std::string> lines = ErrorLines(ReadFolder(m_teacherLog), nTeacher);
            const std::vector<std::string> student = ErrorLines(AppLog(), nStudent);
            lines.insert(lines.end(), student.begin(), student.end());
            if (bConsume) {
                m_nTeacherLinesSeen = nTeacher;
                m_nStudentLinesSeen = nStudent;
            }
            return lines;
        };
        const auto Count = [](const std::vector<std::string>& lines, const std::string& strText) {
            return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& strLine) {
                return strLine.find(strText) != std::string::npos;
            }));
        };
        RunMainLoopUntil(
            [&] {
                const auto lines = Lines(false);
                return std::all_of(texts.begin(), texts.end(),
                                   [&](const auto& text) { return Count(lines, text.first) >= text.second; });
            },
            kWatchdog);
        const std::vector<std::string> lines = Lines(true);
        for (const auto& [strText, nCount] : texts) {
            EXPECT_EQ(Count(lines, strText), nCount) << pszStep << ": ERROR lines saying \"" << strText << "\"";
        }
        for (const auto& strLine : lines) {
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const auto& text) { return strLine.find(text.first) != std::string::npos; }))
                << pszStep << ": " << strLine;
        }
    }

    // The seconds the student's window counts down on the Join button of a
    // barred classroom, from the nth line (from 1) of the log that tells them.
    std::optional<int> BarSecondsLeft(std::size_t nLine) {
        static const std::string kLine = "MainViewController::classroomBarred - ";
        const std::string strLog = AppLog();
        std::size_t nAt = 0;
        for (std::size_t n = 0; n < nLine; ++n) {
            nAt = strLog.find(kLine, n == 0 ? 0 : nAt + 1);
            if (nAt == std::string::npos) {
                return std::nullopt;
            }
        }
        const std::size_t nEnd = strLog.find(" s left", nAt);
        const std::size_t nColon = strLog.rfind(": ", nEnd);
        if (nEnd == std::string::npos || nColon == std::string::npos || nColon < nAt) {
            return std::nullopt;
        }
        return std::stoi(strLog.substr(nColon + 2, nEnd - nColon - 2));
    }

    // No ERROR line in either log since the last look.
    void ExpectNoErrors(const char* pszStep) {
        std::string strLines;
        const auto Add = [&](const char* pszWho, const std::vector<std::string>& lines) {
            for (const auto& strLine : lines) {
                strLines += std::string("  ") + pszWho + ": " + strLine + "\n";
            }
        };
        Add("teacher", ErrorLines(ReadFolder(m_teacherLog), m_nTeacherLinesSeen));
        Add("student", ErrorLines(AppLog(), m_nStudentLinesSeen));
        EXPECT_TRUE(strLines.empty()) << pszStep << ": ERROR lines in normal use:\n" << strLines;
    }

    std::unique_ptr<COrluneNetnsLab> m_spLab;
    std::unique_ptr<::Platform::X11Connection> m_spTeacherX;
    std::unique_ptr<CX11InputInjector> m_spHand;
    std::unique_ptr<test::TestProcess> m_browser;
    orlune::test::CSavedEnvironment m_environment;
    std::filesystem::path m_shots;
    std::filesystem::path m_teacherLog;
    std::size_t m_nTeacherLinesSeen = 0;
    std::size_t m_nStudentLinesSeen = 0;
};

TEST_F(ClassroomEndToEndX11Test, ATeacherAndAStudentThroughAClass) {
    // The student's computer is up: its window lists no classroom yet.
    const auto app = OneCopyOwnsTheName(0);
    ASSERT_TRUE(app) << "no copy started by the daemon took the bus name";
    ASSERT_TRUE(WindowShowsConnected(*app, false)) << "the student's window never showed up";

    // The teacher's first start asks for a first classroom; it starts.
    TeacherAppDelegate::CSettings settings = MakeLoopbackTeacherSettings();
    settings.bFileLogging = true;
    settings.strLogFolder = m_teacherLog.string();
    LaunchTeacher(std::move(settings), [this](QWidget* pModal) { FillInTheFirstClassroom(pModal); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunMainLoopUntil([&] { return Window()->IsClassroomStarted(); }, kWatchdog))
        << Window()->windowTitle().toStdString();
    EXPECT_TRUE(Window()->windowTitle().contains(QString::fromLatin1(kClassroomName)))
        << Window()->windowTitle().toStdString();
    ExpectStatus(kNobody);
    Shot("02-class-started", true, false);
    ExpectNoErrors("the first classroom");

    // A scripted full-screen demo with nobody connected does not start and
    // leaves nothing behind: the script hears so, the Demo button stays off.
    EXPECT_EQ(TeacherScript("DEFS", QStringLiteral("0")), QVariant(false));
    EXPECT_EQ(TeacherScript("isDF"), QVariant(false));
    EXPECT_FALSE(Window()->demoBtn()->state());
    ExpectOnlyTheseErrors("a demo with nobody connected",
                          {{"COrluneFeatureBase::SetupUsers - no users added to feature.", 1},
                           {"COrluneFeatureDemo::Run - setup users failed.", 1},
                           {"TeacherClassroomManager::setDemoActive - run feature failed", 1},
                           {kScriptedHitLine, 1}});

    // The student joins by a click on Join.
    const auto join = JoinButton(*app);
    ASSERT_TRUE(join) << "the classroom never showed in the student's window with a Join button";
    Shot("03-classroom-listed", false, true);
    StudentClickAt(*join);
    ASSERT_TRUE(ScriptSays("isCO", true)) << "the click on Join did not connect";
    EXPECT_TRUE(WindowShowsConnected(*app, true)) << "the student's window does not show the classroom connected";
    ASSERT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == 1; }, kWatchdog));
    ExpectStatus(kOneConnected);

    // The teacher's cell shows the student's desktop.
    double dShare = 0;
    auto lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
            // A look at the screen now and then, not on every turn of the loop.
            if (std::chrono::steady_clock::now() - lastLook < std::chrono::milliseconds(250))
                return false;
            lastLook = std::chrono::steady_clock::now();
            dShare = ShareNear(Screen(), PictureArea(0), kDesktopRgb);
            return dShare > 0.6;
        },
        kWatchdog))
        << "the student's picture in the grid is not the student's desktop (" << dShare * 100 << " % of it)";
    Shot("04-student-connected", true, true);
    ExpectNoErrors("the join");

    // With the student in, the same scripted demo runs on both sides, and
    // its stop ends it on both.
    EXPECT_EQ(TeacherScript("DEFS", QStringLiteral("0")), QVariant(true));
    EXPECT_EQ(TeacherScript("isDF"), QVariant(true));
    EXPECT_TRUE(RunMainLoopUntil([&] { return Window()->demoBtn()->state(); }, kWatchdog))
        << "the Demo button does not show the demo on";
    EXPECT_TRUE(ScriptSays("isDF", true)) << "the teacher runs a demo that the student does not show";
    // The teacher's screen (the white of the main window's grid) fills the
    // student's.
    double dWhite = 0;
    lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
            if (std::chrono::steady_clock::now() - lastLook < std::chrono::milliseconds(500))
                return false;
            lastLook = std::chrono::steady_clock::now();
            dWhite = ShareNear(StudentScreen(), QRect(0, 0, 1920, 1080), {255, 255, 255});
            return dWhite > 0.15;
        },
        kWatchdog))
        << "the student's screen does not show the teacher's (" << dWhite * 100 << " % white)";
    Shot("04b-scripted-demo", true, true);
    EXPECT_EQ(TeacherScript("DEOF"), QVariant(true));
    EXPECT_EQ(TeacherScript("isD "), QVariant(false));
    EXPECT_TRUE(ScriptSays("isDF", false)) << "the student still shows the stopped demo";
    EXPECT_TRUE(RunMainLoopUntil([&] { return !Window()->demoBtn()->state(); }, kWatchdog))
        << "the Demo button still shows the demo on";
    // The start and the stop.
    ExpectOnlyTheseErrors("the scripted demo", {{kScriptedHitLine, 2}});

    // The add-students sidebar, opened and closed from the toolbar.
    QWidget* pAddStudents = Button(ToolbarItemId::eAddStudents);
    ASSERT_TRUE(WaitEnabled(pAddStudents));
    Click(pAddStudents);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Window()->sidebarView()->isVisible(); }, kWatchdog))
        << "Add Students opened no sidebar";
    Shot("04-add-students", true, false);
    Click(pAddStudents);
    ASSERT_TRUE(RunMainLoopUntil([&] { return !Window()->sidebarView()->isVisible(); }, kWatchdog));

    // Attention, on and off, from the toolbar: the student's screen is
    // covered, then shows the desktop again.
    // Corners and a point beside the student's window, which the window
    // manager puts in the middle.
    const std::vector<std::array<int, 2>> probes{{1917, 2}, {2, 1077}, {1917, 1077}, {300, 540}};
    const auto Desktop = [&] {
        return std::all_of(probes.begin(), probes.end(),
                           [&](const auto& at) { return Pixel(at[0], at[1]) == kDesktop; });
    };
    const auto Covered = [&] {
        return std::none_of(probes.begin(), probes.end(),
                            [&](const auto& at) { return Pixel(at[0], at[1]) == kDesktop; });
    };
    ASSERT_TRUE(Desktop());
    QWidget* pAttention = Button(ToolbarItemId::eAttention);
    ASSERT_TRUE(WaitEnabled(pAttention));
    Click(pAttention);
    EXPECT_TRUE(ScriptSays("isAT", true));
    EXPECT_TRUE(RunMainLoopUntil(Covered, kWatchdog)) << "the attention screen did not cover the student's screen";
    ExpectStatus(kOneConnected);
    Shot("05-attention", true, true);
    Click(pAttention);
    EXPECT_TRUE(ScriptSays("isAT", false));
    EXPECT_TRUE(RunMainLoopUntil(Desktop, kWatchdog)) << "the attention screen stayed";
    ExpectNoErrors("attention");

    // Web blocking, on and off: a browser's window is covered below its
    // title strip, then shown again.
    const std::string strBrowser = (m_folder / "firefox").string();
    std::filesystem::copy_file(ORLUNE_BROWSER_STUB, strBrowser);
    ::chmod(strBrowser.c_str(), 0755);
    m_browser = std::make_unique<test::TestProcess>();
    ::setenv("DISPLAY", m_xvfb.Name().c_str(), 1);
    const bool bBrowserStarted = m_browser->Start({strBrowser, "firefox"});
    ::setenv("DISPLAY", g_strTeacherDisplay.c_str(), 1);
    ASSERT_TRUE(bBrowserStarted);
    const auto made = m_browser->Ask("new 700 400 600 400");
    ASSERT_TRUE(made && made->rfind("ok ", 0) == 0);
    const auto browserWindow = static_cast<::Window>(std::stoul(made->substr(3)));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !Property(browserWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL).empty(); },
                                 kWatchdog));
    const auto browserRect = Geometry(browserWindow);
    ASSERT_TRUE(browserRect);
    const auto BrowserCovered = [&] {
        return Pixel(browserRect->x + 10, browserRect->y + 10) == kWebCover &&
               Pixel(browserRect->x + browserRect->width - 10, browserRect->y + browserRect->height - 10) == kWebCover;
    };
    EXPECT_FALSE(BrowserCovered());
    QWidget* pLockWeb = Button(ToolbarItemId::eLockWeb);
    ASSERT_TRUE(WaitEnabled(pLockWeb));
    Click(pLockWeb);
    EXPECT_TRUE(ScriptSays("isLW", true));
    EXPECT_TRUE(RunMainLoopUntil(BrowserCovered, kWatchdog)) << "the browser's window was never covered";
    ExpectStatus(kOneConnected);
    Shot("06-web-blocked", true, true);
    Click(pLockWeb);
    EXPECT_TRUE(ScriptSays("isLW", false));
    EXPECT_TRUE(
        RunMainLoopUntil([&] { return Pixel(browserRect->x + 10, browserRect->y + 10) != kWebCover; }, kWatchdog))
        << "the cover stayed after the stop";
    ExpectNoErrors("web blocking");

    // The windowed demo, chosen from the Demo button's menu (press and
    // hold): the student sees the teacher's screen in a window that the
    // student cannot close.
    const auto classroomWindow = ClassroomWindowOf(*app);
    ASSERT_TRUE(classroomWindow);
    OrlunePopUpButton* pDemo = Window()->demoBtn();
    ASSERT_TRUE(WaitEnabled(pDemo));
    QAction* pWindowed = Window()->menuItem(MenuItemId::eDemoPopUpWindowed);
    ASSERT_NE(pWindowed, nullptr);
    // The menu runs a loop of its own while it is open: the choice is made
    // from there.
    bool bChosen = false;
    QTimer choose;
    QObject::connect(&choose, &QTimer::timeout, [&] {
        QMenu* pMenu = pDemo->menu();
        if (bChosen || pMenu == nullptr || !pMenu->isVisible() || pMenu->actionGeometry(pWindowed).isEmpty()) {
            return;
        }
        bChosen = true;
        const QPoint at = pMenu->mapToGlobal(pMenu->actionGeometry(pWindowed).center());
        EXPECT_TRUE(Pointer().MoveTo(at.x(), at.y()));
        Release();
    });
    choose.start(50);
    PressOn(pDemo);
    const bool bMenuClosed = RunMainLoopUntil([&] { return bChosen && !pDemo->menu()->isVisible(); }, kWatchdog);
    choose.stop();
    if (!bChosen) {
        Release();
    }
    ASSERT_TRUE(bChosen) << "holding Demo opened no menu";
    ASSERT_TRUE(bMenuClosed) << "the Demo menu stayed open";
    ASSERT_TRUE(ScriptSays("isDW", true)) << "no windowed demo on the student's side";
    std::optional<::Window> demoWindow;
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            demoWindow = OtherWindowOf(*app, *classroomWindow);
            const auto rect = demoWindow ? Geometry(*demoWindow) : std::nullopt;
            return rect && rect->width >= 600;
        },
        kWatchdog))
        << "the student's screen shows no demo window";
    // The teacher's screen comes in the window (the white of the main
    // window's grid), not the black of a window still waiting for its first
    // picture.
    const auto demoRect = Geometry(*demoWindow);
    ASSERT_TRUE(demoRect);
    const QRect demoArea(demoRect->x, demoRect->y, demoRect->width, demoRect->height);
    lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
            if (std::chrono::steady_clock::now() - lastLook < std::chrono::milliseconds(500))
                return false;
            lastLook = std::chrono::steady_clock::now();
            dShare = ShareNear(StudentScreen(), demoArea, {255, 255, 255});
            return dShare > 0.15;
        },
        kWatchdog))
        << "the demo window does not show the teacher's screen (" << dShare * 100 << " % white)";
    ExpectStatus(kOneConnected);
    Shot("07-windowed-demo", true, true);
    const std::string strDemoTitle = Title(*demoWindow);
    EXPECT_TRUE(!strDemoTitle.empty() && strDemoTitle != "orlune-student")
        << "the demo window is titled \"" << strDemoTitle << "\"";
    EXPECT_TRUE(SurvivesCloseRequest(*demoWindow)) << "the student closed the demo window";
    EXPECT_EQ(Script("isDW"), QVariant(true)) << "the demo window closed, yet the student reports the demo on";
    // A short click ends the demo.
    ShortClick(pDemo);
    EXPECT_TRUE(ScriptSays("isDW", false));
    EXPECT_TRUE(RunMainLoopUntil([&] { return !OtherWindowOf(*app, *classroomWindow); }, kWatchdog))
        << "the demo window stayed after the demo";
    ExpectNoErrors("the windowed demo");

    // The student selected in the grid: live view from the toolbar.
    const QRect cell = Grid()->visualRect(Grid()->model()->index(0, 0));
    ClickAt(Grid()->viewport()->mapToGlobal(cell.center()));
    ExpectStatus(kOneSelected);
    UseFeature(ToolbarItemId::eLiveView);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(ScriptSays("isLV", true));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Teacher()->getLiveViewManager()->windowCount() == 1; }, kWatchdog))
        << "no live-view window";
    Shot("08-live-view", true, false);
    UseFeature(ToolbarItemId::eLiveView);
    EXPECT_TRUE(ScriptSays("isLV", false));
    EXPECT_TRUE(RunMainLoopUntil([&] { return Teacher()->getLiveViewManager()->windowCount() == 0; }, kWatchdog));
    ExpectNoErrors("live view");

    // Showcase of the selected student: the teacher sees the student's
    // screen in a window of its own, beside the toolbar.
    UseFeature(ToolbarItemId::eShowcase);
    ASSERT_FALSE(HasFatalFailure());
    QSMDemoWindow* pShowcaseWindow = nullptr;
    ASSERT_TRUE(RunMainLoopUntil([&] { return (pShowcaseWindow = DemoWindow()) != nullptr; }, kWatchdog))
        << "the teacher sees no showcase window";
    lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
            if (std::chrono::steady_clock::now() - lastLook < std::chrono::milliseconds(250))
                return false;
            lastLook = std::chrono::steady_clock::now();
            const QRect shown = pShowcaseWindow->geometry();
            dShare = ShareNear(Screen(), shown.adjusted(shown.width() / 2, shown.height() / 2, -8, -8), kDesktopRgb);
            return dShare > 0.6;
        },
        kWatchdog))
        << "the showcase window does not show the student's desktop (" << dShare * 100 << " % of it)";
    const QString strStudentName = Grid()->info(0).value(QStringLiteral("StudentName")).toString();
    EXPECT_TRUE(!strStudentName.isEmpty() && pShowcaseWindow->windowTitle().contains(strStudentName))
        << "the title \"" << pShowcaseWindow->windowTitle().toStdString()
        << "\" does not name the presenting student \"" << strStudentName.toStdString() << "\"";
    const QRect toolbar(Window()->toolbar()->mapToGlobal(QPoint(0, 0)), Window()->toolbar()->size());
    EXPECT_FALSE(pShowcaseWindow->frameGeometry().intersects(toolbar)) << "the window covers the teacher's toolbar";
    EXPECT_FALSE(pShowcaseWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        << "the window stays on top of the main window";
    ExpectStatus(kOneSelected);
    Shot("09-showcase", true, true);
    UseFeature(ToolbarItemId::eShowcase);
    EXPECT_TRUE(RunMainLoopUntil([&] { return DemoWindow() == nullptr; }, kWatchdog)) << "the showcase stayed";
    ExpectNoErrors("showcase");

    // Dismissal of the selected student, who works in the browser: the
    // notice comes up on top of it, and the student is barred from
    // joining again for a while.
    StudentClickAt(QPoint(browserRect->x + browserRect->width / 2, browserRect->y + browserRect->height / 2));
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            const auto active = Property(m_spX->Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
            return !active.empty() && active.front() == browserWindow;
        },
        kWatchdog))
        << "the browser's window never became the active one";
    QWidget* pDismiss = Button(ToolbarItemId::eDismissUsers);
    ASSERT_TRUE(WaitEnabled(pDismiss));
    Click(pDismiss);
    EXPECT_TRUE(ScriptSays("isCO", false)) << "the dismissed student stays connected";
    std::optional<::Window> notice;
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            notice = OtherWindowOf(*app, *classroomWindow);
            return notice.has_value();
        },
        kWatchdog))
        << "the student was shown no dismissal notice";
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
            const auto active = Property(m_spX->Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
            const auto stacking = Property(m_spX->Root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
            return !active.empty() && active.front() == *notice && !stacking.empty() && stacking.back() == *notice;
        },
        kWatchdog))
        << "the notice is not the active window on top";
    const std::string strNoticeTitle = Title(*notice);
    EXPECT_TRUE(!strNoticeTitle.empty() && strNoticeTitle != "Orlune" && strNoticeTitle != "orlune-student")
        << "the title \"" << strNoticeTitle << "\" does not say what it is";
    EXPECT_FALSE(Allows(*notice, "_NET_WM_ACTION_MAXIMIZE_HORZ")) << "the notice can be maximised";
    EXPECT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == 0; }, kWatchdog))
        << "the dismissed student stays in the grid";
    ExpectStatus(kNobody);
    Shot("10-dismissed", true, true);
    ExpectNoErrors("the dismissal");
    // The Join button counts the bar down from its start.
    std::optional<int> nBarStart;
    EXPECT_TRUE(RunMainLoopUntil([&] { return (nBarStart = BarSecondsLeft(1)).has_value(); }, kWatchdog))
        << "the student's window counts no bar down";
    const auto barSeen = std::chrono::steady_clock::now();
    // The bar: the classroom is listed again, but a click on Join does not
    // bring the student back; the notice says so again. The student closes
    // the notice and the browser, which covers the window of classrooms,
    // first.
    EXPECT_FALSE(SurvivesCloseRequest(*notice)) << "the notice does not close";
    m_browser.reset();
    const auto joinAgain = JoinButton(*app);
    ASSERT_TRUE(joinAgain) << "the classroom is not listed again after the dismissal";
    // A few seconds of the bar pass before the student tries, so that a
    // countdown begun again would show.
    RunMainLoopUntil([&] { return std::chrono::steady_clock::now() - barSeen >= std::chrono::seconds(3); },
                     std::chrono::seconds(10));
    StudentClickAt(*joinAgain);
    EXPECT_TRUE(RunMainLoopUntil([&] { return OtherWindowOf(*app, *classroomWindow).has_value(); }, kWatchdog))
        << "a join while barred brought no notice";
    Shot("11-barred", false, true);
    // The notice stands in the middle of the screen, over the window of
    // classrooms: the student closes it again.
    if (const auto noticeAgain = OtherWindowOf(*app, *classroomWindow)) {
        EXPECT_FALSE(SurvivesCloseRequest(*noticeAgain)) << "the notice does not close";
    }
    EXPECT_TRUE(ScriptSays("isCO", false));
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    // The refusal does not start the countdown again: it goes on from the
    // first dismissal, as the teacher's bar does.
    std::optional<int> nBarAfterRefusal;
    EXPECT_TRUE(RunMainLoopUntil([&] { return (nBarAfterRefusal = BarSecondsLeft(2)).has_value(); }, kWatchdog))
        << "the refused join did not reach the student's window";
    if (nBarStart && nBarAfterRefusal) {
        EXPECT_LE(*nBarAfterRefusal, *nBarStart - 2)
            << "the countdown started again at " << *nBarAfterRefusal << " s after the refused join (it began at "
            << *nBarStart << " s)";
    }
    ExpectNoErrors("the refused join");

    // Stop Class: the student's list no longer offers the classroom. (The
    // refused join took it off the list until the teacher's next
    // announcement.)
    EXPECT_TRUE(JoinButton(*app)) << "the running classroom is not offered again";
    QWidget* pStartStop = Button(ToolbarItemId::eStartClass);
    ASSERT_TRUE(WaitEnabled(pStartStop));
    Click(pStartStop);
    ASSERT_TRUE(RunMainLoopUntil([&] { return !Window()->IsClassroomStarted(); }, kWatchdog))
        << "Stop Class did not stop the class";
    ExpectStatus(kNotStarted);
    EXPECT_TRUE(RunMainLoopUntil([&] { return !JoinButtonNow(*app); }, kWatchdog))
        << "the student's window still offers the stopped classroom";
    Shot("12-class-stopped", true, true);
    ExpectNoErrors("Stop Class");

    // SIGTERM to both programs: each ends.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(RunMainLoopUntil([&] { return IsTeacherTerminated(); }, kWatchdog)) << "the teacher did not end";
    ASSERT_EQ(::kill(*app, SIGTERM), 0);
    EXPECT_TRUE(
        RunMainLoopUntil([&] { return DaemonSaid("terminated process with pid: " + std::to_string(*app)); }, kWatchdog))
        << "the student did not end; the daemon said:\n"
        << DaemonLines();
    EXPECT_TRUE(RunMainLoopUntil([&] { return Copies().empty(); }, kWatchdog));
}

}  // namespace

// Qt's bus tray check keeps an introspection cache of the watcher for the
// life of the process, which LeakSanitizer reports at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QDBusMetaObject::createMetaObject\n";
}

int main(int argc, char** argv) {
    // The student's application, on another computer, finds its X server in
    // this process's socket folder too. The teacher's session has a window
    // manager, which goes before the server at exit.
    return test::RunTeacherEndToEndTests(argc, argv, g_strSetUpError, [](test::XvfbQtPlatform& display) {
        static std::unique_ptr<test::TestWindowManager> upManager;
        test::StartManagedDisplay(display, {"1600x1000x24"}, upManager);
        if (!display.Why().empty()) {
            return "no X session for the teacher: " + display.Why();
        }
        g_strTeacherDisplay = display.Name();
        return std::string();
    });
}
