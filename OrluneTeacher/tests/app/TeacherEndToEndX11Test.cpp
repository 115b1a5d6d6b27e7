// The teacher application end to end: its start-up runs in this process, on
// a computer (network namespace) of its own and a private X server, with two
// lab students on computers of their own on the same network. The teacher
// works it as a teacher would: through the X server's pointer and the
// scripting client.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hub/FakeTeacherCore.h"
#include "LabProcess.h"
#include "app/LoopbackTeacherCore.h"
#include "OrluneCollectionView.h"
#include "OrluneLogCapture.h"
#include "OrluneNetnsLab.h"
#include "settings/OrlunePlistDictionary.h"
#include "OrluneQtTestLoop.h"
#include "OrluneRunChildServing.h"
#include "OrluneSavedEnvironment.h"
#include "OrluneSessionBus.h"
#include "OrluneToolbarItem.h"
#include "grid/StudentCollectionController.h"
#include "app/TeacherAppDelegate.h"
#include "app/TeacherComputer.h"
#include "app/TeacherEndToEndMain.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "app/TeacherPreferences.h"
#include "liveview/TeacherLiveViewManager.h"

#ifndef ORLUNE_LAB_PROGRAM
#error "ORLUNE_LAB_PROGRAM names the orlune-lab program"
#endif
#ifndef ORLUNE_TEACHER_SCRIPT
#error "ORLUNE_TEACHER_SCRIPT names the orlune-teacher-script program"
#endif
#ifndef ORLUNE_SCREENSHOT_FOLDER
#error "ORLUNE_SCREENSHOT_FOLDER names the folder of the screenshots"
#endif

using namespace orlune;

namespace {

// Why the suite cannot run here (empty: it can), found before the tests.
std::string g_strSetUpError;

constexpr auto kWatchdog = std::chrono::seconds(30);
constexpr unsigned kTeacherHost = 0;
constexpr unsigned kStudents = 2;

// What each student's screen shows, as the lab's fill command takes it and
// as red, green and blue.
struct CScreenColour {
    const char* pszHex;
    std::array<int, 3> rgb;
};
constexpr std::array<CScreenColour, kStudents> kScreens{CScreenColour{"c83228", {0xc8, 0x32, 0x28}},
                                                        CScreenColour{"2850c8", {0x28, 0x50, 0xc8}}};
// JPEG and scaling may move a flat colour's channels by a few values.
constexpr int kTolerance = 12;

// The ERROR lines an ordinary lesson writes by design, each at that level:
// stopping what has already ended, and the last words to or about a peer
// that has gone. Any other ERROR line of a lesson is a fault.
//
// Stop all, Stop Class, or the quit, stops every feature the feature manager
// holds; one that already ended, its last student gone, says so. The steps
// that make them count them.
constexpr std::array kFeatureStopRefusals{
    "COrluneFeatureDemo::Stop - feature isn't running.",        "COrluneFeatureShowcase::Stop - feature isn't running.",
    "COrluneFeatureBlankScreen::Stop - feature isn't running.", "COrluneFeatureBlockWeb::Stop - feature isn't running.",
    "COrluneFeatureLiveView::Stop - feature isn't running.",
};
constexpr std::array kLinkAndScriptErrors{
    // A link that has gone: a student that left, or the teacher that quit.
    "COrluneMCSConnectionManager::IsOpen - invalid connection.",
    "COrluneMCSConnectionManager::GetIPAddress - invalid connection.",
    "COrluneMCSConnectionManager::Send - invalid connection.",
    "COrluneMCSConnectionManager::FindConnection - invalid connection id.",
    "COrluneMCSProvider::DetachUserIndication - cannot send detach indication",
    // The student's link closed as its teacher quit while it leaves the
    // domain on its own.
    "COrluneMCSProvider::CloseConnection - domain doesn't exist.",
    // The student's queue after a send to the teacher that quit failed.
    "COrluneStudentClassConnectorManager::ProcessMessageQueue - failed to process message ",
    // Every scripted action: scripting is no analytics category.
    "TeacherMainWindowController recordHitEvent the action source",
};

bool IsLinkOrScriptError(const std::string& strText) {
    return std::any_of(kLinkAndScriptErrors.begin(), kLinkAndScriptErrors.end(),
                       [&](auto pszLine) { return strText.rfind(pszLine, 0) == 0; });
}

std::string MachineId(unsigned n) {
    return "E2E-S" + std::to_string(n);
}

bool NearScreen(const std::array<double, 3>& mean, const std::array<int, 3>& expected) {
    return test::CTeacherComputer::CloseTo(mean, expected, kTolerance);
}

class TeacherEndToEndTest : public testing::Test, protected test::CTeacherComputer {
protected:
    void SetUp() override {
        if (!g_strSetUpError.empty())
            GTEST_SKIP() << g_strSetUpError;
        ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
        m_folder = test::MakeTempFolder("orlune-teacher-e2e-");
        ASSERT_FALSE(m_folder.empty());
        m_environment.Save({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS"});
        ::setenv("HOME", (m_folder / "home").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        std::filesystem::create_directories(m_folder / "home/.config/zelto");
        std::filesystem::create_directories(m_folder / "bus");
        // A socket file, so that the client reaches the bus from the
        // teacher's computer as well.
        ASSERT_TRUE(m_bus.Start("unix:dir=" + (m_folder / "bus").string())) << "no dbus-daemon";

        m_spLab = std::make_unique<COrluneNetnsLab>(1 + kStudents);
        if (!m_spLab->IsReady())
            GTEST_SKIP() << m_spLab->GetReason();
        // The pointer that clicks, as the teacher's hand: its connection is
        // opened here, before this thread leaves the X server's network
        // namespace.
        SetUpTeacherComputer();
        ASSERT_FALSE(HasFatalFailure());

        StoreTheDefaultClassroom();
        const std::string strProgram = ORLUNE_LAB_PROGRAM;
        for (unsigned n = 1; n <= kStudents; ++n) {
            m_vecStudents.push_back(std::make_unique<CLabProcess>(
                "student " + std::to_string(n), m_spLab->GetNamespaceFd(n),
                std::vector<std::string>{strProgram, "student", "--name", "e2e-pc" + std::to_string(n), "--machine-id",
                                         MachineId(n), "--user", "pupil" + std::to_string(n), "--log-level", "info",
                                         "--log-folder", StudentLogFolder(n).string()},
                (m_folder / ("student" + std::to_string(n) + ".log")).string()));
        }
        for (unsigned n = 1; n <= kStudents; ++n) {
            ASSERT_TRUE(Student(n).WaitFor("ready")) << Student(n).LogTail();
            ASSERT_TRUE(Student(n).Do(std::string("fill ") + kScreens[n - 1].pszHex));
        }

        // From here on this thread, and every thread it starts (the core's),
        // is on the teacher's computer.
        EnterTeacherHost(m_spLab->GetNamespaceFd(kTeacherHost));
    }

    void TearDown() override {
        const bool bFailed = HasFailure();
        TearDownTeacherComputer();
        for (auto& upStudent : m_vecStudents) {
            EXPECT_TRUE(upStudent->Finish()) << upStudent->GetName() << " did not end";
            if (bFailed) {
                std::string strLines;
                for (const std::string& strLine : upStudent->Lines())
                    strLines += "  " + strLine + "\n";
                ADD_FAILURE() << upStudent->GetName() << " printed:\n" << strLines << upStudent->LogTail();
            }
        }
        m_vecStudents.clear();
        m_spLab.reset();
        m_environment.Restore();
        if (!bFailed && !m_folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }
    }

    // Analytics off, and an open-enrolment default classroom made the way
    // the application makes one.
    void StoreTheDefaultClassroom() {
        COrlunePlistDictionary dict;
        dict.SetBool(CTeacherPreferences::kAnalyticsDisabled, true);
        std::ofstream(CTeacherPreferences::DefaultPath(), std::ios::binary) << dict.ToXml();
        CFakeCore core;
        auto spHub = TeacherClassroomManager::Create(core.Dependencies(CTeacherPreferences::DefaultPath()));
        m_strClassroomId = spHub->newClassroom(QStringLiteral("Lab 3"), false, {}, {}, true, false, true);
        spHub->uninit();
        ASSERT_FALSE(m_strClassroomId.isEmpty());
    }

    // The teacher's start-up as the program runs it, with its quit on SIGTERM
    // and its log files.
    void Launch() {
        TeacherAppDelegate::CSettings settings = MakeLoopbackTeacherSettings();
        settings.scriptBus = m_bus.Connection();
        settings.bFileLogging = true;
        settings.strLogFolder = TeacherLogFolder().string();
        // Nothing is asked at this start.
        LaunchTeacher(std::move(settings));
    }

    CLabProcess& Student(unsigned n) { return *m_vecStudents.at(n - 1); }

    std::filesystem::path TeacherLogFolder() const { return m_folder / "teacher-log"; }
    std::filesystem::path StudentLogFolder(unsigned n) const {
        return m_folder / ("student" + std::to_string(n) + "-log");
    }

    // Every ERROR line of the log files in folder that no line of the list
    // above begins, as "who: text".
    static std::vector<std::string> UnexpectedErrors(const char* pszWho, const std::filesystem::path& folder) {
        std::vector<std::string> vecFound;
        for (const COrluneLogRecord& record : test::ReadLogRecords(folder)) {
            const bool bByDesign = IsLinkOrScriptError(record.strText) ||
                                   std::any_of(kFeatureStopRefusals.begin(), kFeatureStopRefusals.end(),
                                               [&](auto pszLine) { return record.strText.rfind(pszLine, 0) == 0; });
            if (record.strSeverity == "ERROR" && !bByDesign)
                vecFound.push_back(std::string(pszWho) + ": " + record.strText);
        }
        return vecFound;
    }

    // How many lines the teacher's log holds now.
    std::size_t TeacherLogLines() const { return test::ReadLogRecords(TeacherLogFolder()).size(); }
    // The teacher's ERROR lines from line nFrom of its log on, but those of
    // links that have gone and of scripting.
    std::vector<std::string> TeacherErrorsSince(std::size_t nFrom) const {
        std::vector<std::string> vecFound;
        const std::vector<COrluneLogRecord> records = test::ReadLogRecords(TeacherLogFolder());
        for (std::size_t n = nFrom; n < records.size(); ++n) {
            if (records[n].strSeverity == "ERROR" && !IsLinkOrScriptError(records[n].strText))
                vecFound.push_back(records[n].strText);
        }
        return vecFound;
    }
    // The teacher's screen, saved under the build folder.
    void Shot(const std::string& strName) {
        const std::filesystem::path folder = std::filesystem::path(ORLUNE_SCREENSHOT_FOLDER) / "lesson";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(Screen().save(QString::fromStdString((folder / (strName + ".png")).string())));
    }

    // Waits, serving this thread's loop, until the student printed a line
    // starting with strPrefix at or after line nFrom.
    bool StudentSays(unsigned n, const std::string& strPrefix, std::size_t nFrom = 0) {
        return RunMainLoopUntil([&] { return !Student(n).Matching(strPrefix, {}, nFrom).empty(); }, kWatchdog);
    }

    // Where the student printed its first line starting with strPrefix at or
    // after line nFrom, once it has.
    std::optional<std::size_t> StudentLineAt(unsigned n, const std::string& strPrefix, std::size_t nFrom) {
        std::optional<std::size_t> at;
        RunMainLoopUntil(
            [&] {
                const std::vector<std::string> lines = Student(n).Lines();
                for (std::size_t i = nFrom; i < lines.size() && !at; ++i) {
                    if (lines[i].rfind(strPrefix, 0) == 0)
                        at = i;
                }
                return at.has_value();
            },
            kWatchdog);
        return at;
    }

    // The lab student (1 or 2) a grid row shows, 0 when none.
    unsigned StudentOfRow(int nRow) const {
        const QString strMachine = Grid()->info(nRow).value(QStringLiteral("StudentMachineId")).toString();
        for (unsigned n = 1; n <= kStudents; ++n) {
            if (strMachine == QString::fromStdString(MachineId(n)))
                return n;
        }
        return 0;
    }

    std::pair<std::string, int> Script(const std::vector<std::string>& args) {
        std::vector<std::string> command{ORLUNE_TEACHER_SCRIPT};
        command.insert(command.end(), args.begin(), args.end());
        return test::RunChildServingLoop(command);
    }

    std::filesystem::path m_folder;
    orlune::test::CSavedEnvironment m_environment;
    CPrivateSessionBus m_bus;
    std::unique_ptr<COrluneNetnsLab> m_spLab;
    std::vector<std::unique_ptr<CLabProcess>> m_vecStudents;
    QString m_strClassroomId;
};

TEST_F(TeacherEndToEndTest, TwoStudentsSeenBlankedAndScriptedThenLetGoOnSigterm) {
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunMainLoopUntil([&] { return Window()->IsClassroomStarted(); }, kWatchdog))
        << Window()->windowTitle().toStdString();
    EXPECT_TRUE(Window()->windowTitle().contains(QStringLiteral("Lab 3"))) << Window()->windowTitle().toStdString();

    // The students find the open classroom and join it.
    for (unsigned n = 1; n <= kStudents; ++n) {
        ASSERT_TRUE(RunMainLoopUntil(
            [&] {
                return !Student(n).Matching("available", {"id=" + m_strClassroomId.toStdString(), "open=1"}).empty();
            },
            kWatchdog))
            << n;
        ASSERT_TRUE(Student(n).Do("join " + m_strClassroomId.toStdString()));
    }
    for (unsigned n = 1; n <= kStudents; ++n)
        ASSERT_TRUE(StudentSays(n, "state Connected")) << n;

    // Both cells, each picture the colour of its student's screen.
    ASSERT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == static_cast<int>(kStudents); }, kWatchdog))
        << Grid()->model()->rowCount();
    std::array<unsigned, kStudents> rowStudent{StudentOfRow(0), StudentOfRow(1)};
    ASSERT_NE(rowStudent[0], 0u);
    ASSERT_NE(rowStudent[1], 0u);
    ASSERT_NE(rowStudent[0], rowStudent[1]);
    std::array<std::array<double, 3>, kStudents> colours{};
    auto lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const bool bPicturesShown = RunMainLoopUntil(
        [&] {
            // A look at the screen now and then, not on every turn of the loop.
            if (std::chrono::steady_clock::now() - lastLook < std::chrono::milliseconds(250))
                return false;
            lastLook = std::chrono::steady_clock::now();
            const QImage screen = Screen();
            bool bAll = true;
            for (int nRow = 0; nRow < static_cast<int>(kStudents); ++nRow) {
                colours[nRow] = PictureColour(screen, nRow);
                bAll = bAll && NearScreen(colours[nRow], kScreens[rowStudent[nRow] - 1].rgb);
            }
            return bAll;
        },
        kWatchdog);
    EXPECT_TRUE(bPicturesShown);
    for (int nRow = 0; nRow < static_cast<int>(kStudents); ++nRow) {
        EXPECT_TRUE(NearScreen(colours[nRow], kScreens[rowStudent[nRow] - 1].rgb))
            << "row " << nRow << ": " << colours[nRow][0] << " " << colours[nRow][1] << " " << colours[nRow][2];
    }

    // The attention button, clicked through the X server: on, then off.
    QWidget* pAttention = Window()->toolbarButton(ToolbarItemId::eAttention);
    ASSERT_NE(pAttention, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return pAttention->isVisible() && pAttention->isEnabled(); }, kWatchdog));
    std::array<std::size_t, kStudents> from{Student(1).LineCount(), Student(2).LineCount()};
    Click(pAttention);
    for (unsigned n = 1; n <= kStudents; ++n)
        EXPECT_TRUE(StudentSays(n, "attention ", from[n - 1])) << n;
    for (unsigned n = 1; n <= kStudents; ++n)
        from[n - 1] = Student(n).LineCount();
    Click(pAttention);
    for (unsigned n = 1; n <= kStudents; ++n)
        EXPECT_TRUE(StudentSays(n, "attentionstop", from[n - 1])) << n;

    // Live view with nobody selected would open no window: it does not
    // start, on either side.
    EXPECT_EQ(Script({"DSEL"}), (std::pair<std::string, int>{"true", 0}));
    std::array<std::size_t, kStudents> beforeLiveView{Student(1).LineCount(), Student(2).LineCount()};
    EXPECT_EQ(Script({"LVON"}), (std::pair<std::string, int>{"false", 0}));
    EXPECT_EQ(Script({"isLV"}), (std::pair<std::string, int>{"false", 0}));
    EXPECT_FALSE(Window()->toolbarItem(ToolbarItemId::eLiveView)->isChecked());
    EXPECT_FALSE(Window()->menuItem(MenuItemId::eLiveView)->isChecked());

    // Web blocking for the grid's first item alone, through the client.
    for (unsigned n = 1; n <= kStudents; ++n)
        from[n - 1] = Student(n).LineCount();
    EXPECT_EQ(Script({"SELI", "0"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(Script({"LWON"}), (std::pair<std::string, int>{"true", 0}));
    const unsigned nFirst = rowStudent[0];
    const unsigned nOther = rowStudent[1];
    EXPECT_TRUE(StudentSays(nFirst, "lockweb start", from[nFirst - 1]));
    // What the teacher sends to a student arrives in order: once the other
    // student has the attention screen that follows, no web blocking can
    // still be on its way to it.
    EXPECT_EQ(Script({"SELA"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(Script({"ATON"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_TRUE(StudentSays(nOther, "attention ", from[nOther - 1]));
    EXPECT_TRUE(Student(nOther).Matching("lockweb start", {}, from[nOther - 1]).empty());
    EXPECT_EQ(Student(nFirst).Matching("lockweb start", {}, from[nFirst - 1]).size(), 1u);
    // (both have had what was sent after the refused live view)
    for (unsigned n = 1; n <= kStudents; ++n)
        EXPECT_TRUE(Student(n).Matching("liveview start", {}, beforeLiveView[n - 1]).empty()) << n;

    // The scripted attention shows on its button and in the menu; the
    // teacher's click on the button stops it and lets the button go.
    EXPECT_TRUE(pAttention->property("checked").toBool());
    EXPECT_TRUE(Window()->menuItem(MenuItemId::eAttention)->isChecked());
    for (unsigned n = 1; n <= kStudents; ++n)
        from[n - 1] = Student(n).LineCount();
    Click(pAttention);
    EXPECT_TRUE(StudentSays(nOther, "attentionstop", from[nOther - 1]));
    EXPECT_FALSE(pAttention->property("checked").toBool());
    EXPECT_FALSE(Window()->menuItem(MenuItemId::eAttention)->isChecked());

    // Live view, then a windowed demo stopped and started again, for both.
    for (const auto& [pszOn, pszOff, pszStarted, pszStopped] :
         {std::array<const char*, 4>{"LVON", "LVOF", "liveview start", "liveview stop"},
          std::array<const char*, 4>{"DEWN", "DEOF", "demostart", "demostop"}}) {
        for (unsigned n = 1; n <= kStudents; ++n)
            from[n - 1] = Student(n).LineCount();
        const bool bDemo = std::string(pszOn) == "DEWN";
        EXPECT_EQ(bDemo ? Script({pszOn, "0"}) : Script({pszOn}), (std::pair<std::string, int>{"true", 0})) << pszOn;
        for (unsigned n = 1; n <= kStudents; ++n)
            EXPECT_TRUE(StudentSays(n, pszStarted, from[n - 1])) << pszOn << " " << n;
        EXPECT_EQ(Script({pszOff}), (std::pair<std::string, int>{"true", 0})) << pszOff;
        for (unsigned n = 1; n <= kStudents; ++n)
            EXPECT_TRUE(StudentSays(n, pszStopped, from[n - 1])) << pszOff << " " << n;
    }
    from = {Student(1).LineCount(), Student(2).LineCount()};
    EXPECT_EQ(Script({"DEWN", "0"}), (std::pair<std::string, int>{"true", 0}));
    for (unsigned n = 1; n <= kStudents; ++n)
        EXPECT_TRUE(StudentSays(n, "demostart", from[n - 1])) << n;

    // Live view and the attention screen of the student that is about to
    // leave, alone (web blocking still runs for the other).
    const QString strOtherId = Grid()->info(1).value(QStringLiteral("StudentID")).toString();
    ASSERT_FALSE(strOtherId.isEmpty());
    auto spLiveView = Teacher()->getLiveViewManager();
    ASSERT_TRUE(spLiveView);
    from[nOther - 1] = Student(nOther).LineCount();
    EXPECT_EQ(Script({"SELI", "1"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(Script({"LVON"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(Script({"ATON"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_TRUE(StudentSays(nOther, "liveview start", from[nOther - 1]));
    EXPECT_TRUE(StudentSays(nOther, "attention ", from[nOther - 1]));
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
            const TeacherLiveViewWindow* pWindow = spLiveView->window(strOtherId);
            return pWindow != nullptr && pWindow->isVisible();
        },
        kWatchdog))
        << "no live-view window for the student";

    // That student leaves during the demo: its live-view window closes and
    // is forgotten, and live view, which had no other window, is off; the
    // features it alone had end without a word at ERROR.
    std::size_t nLogFrom = TeacherLogLines();
    from[nOther - 1] = Student(nOther).LineCount();
    ASSERT_TRUE(Student(nOther).Do("leave"));
    EXPECT_TRUE(StudentSays(nOther, "state Disconnected", from[nOther - 1]));
    // The leave takes the classroom off the student's list at once; the
    // next announce may offer it again before this thread has looked, even
    // before the link is down, so what follows the leave's own line counts.
    const std::optional<std::size_t> leftAt =
        StudentLineAt(nOther, "unavailable id=" + m_strClassroomId.toStdString(), from[nOther - 1]);
    ASSERT_TRUE(leftAt.has_value()) << "the leave did not take the classroom off the student's list";
    const std::size_t nLeft = *leftAt + 1;
    EXPECT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == 1; }, kWatchdog))
        << Grid()->model()->rowCount();
    EXPECT_TRUE(RunMainLoopUntil([&] { return spLiveView->windowCount() == 0; }, kWatchdog))
        << spLiveView->windowCount() << " live-view windows stay after their student left";
    const auto ShownLiveViewWindows = [] {
        int nShown = 0;
        for (const QWidget* pWidget : QApplication::topLevelWidgets())
            nShown += dynamic_cast<const TeacherLiveViewWindow*>(pWidget) != nullptr && pWidget->isVisible() ? 1 : 0;
        return nShown;
    };
    EXPECT_TRUE(RunMainLoopUntil([&] { return ShownLiveViewWindows() == 0; }, kWatchdog))
        << ShownLiveViewWindows() << " live-view windows on the teacher's screen";
    Shot("live-view-after-its-student-left");
    EXPECT_EQ(Script({"isLV"}), (std::pair<std::string, int>{"false", 0}));
    EXPECT_EQ(Script({"isAT"}), (std::pair<std::string, int>{"false", 0}));
    EXPECT_EQ(Script({"isLW"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(Script({"isDW"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(TeacherErrorsSince(nLogFrom), std::vector<std::string>{});

    // Stop all: the demo and web blocking of the student still there stop;
    // live view and attention, ended with their last student, are held by the
    // feature manager, which stops every feature it holds: each says once
    // that it was not running, and nothing else is an error.
    nLogFrom = TeacherLogLines();
    from[nFirst - 1] = Student(nFirst).LineCount();
    EXPECT_EQ(Script({"ALOF"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_TRUE(StudentSays(nFirst, "demostop", from[nFirst - 1]));
    EXPECT_TRUE(StudentSays(nFirst, "lockweb stop", from[nFirst - 1]));
    const std::vector<std::string> vecStopAllErrors{"COrluneFeatureBlankScreen::Stop - feature isn't running.",
                                                    "COrluneFeatureLiveView::Stop - feature isn't running."};
    std::vector<std::string> vecErrorsNow;
    RunMainLoopUntil(
        [&] {
            vecErrorsNow = TeacherErrorsSince(nLogFrom);
            std::sort(vecErrorsNow.begin(), vecErrorsNow.end());
            return vecErrorsNow.size() >= vecStopAllErrors.size();
        },
        kWatchdog);
    EXPECT_EQ(vecErrorsNow, vecStopAllErrors);
    EXPECT_EQ(Script({"isDW"}), (std::pair<std::string, int>{"false", 0}));
    EXPECT_EQ(Script({"isLW"}), (std::pair<std::string, int>{"false", 0}));

    // The student comes back: its first thumbnail arrives as it joins, and
    // its cell shows its screen, without an error.
    // As a pupil would, it joins once the classroom is on its list again
    // (the teacher's next announce, after the leave took it off).
    nLogFrom = TeacherLogLines();
    EXPECT_TRUE(StudentSays(nOther, "available id=" + m_strClassroomId.toStdString(), nLeft));
    from[nOther - 1] = Student(nOther).LineCount();
    ASSERT_TRUE(Student(nOther).Do("join " + m_strClassroomId.toStdString()));
    EXPECT_TRUE(StudentSays(nOther, "state Connected", from[nOther - 1]));
    EXPECT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == 2; }, kWatchdog))
        << Grid()->model()->rowCount();
    lastLook = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
            if (std::chrono::steady_clock::now() - lastLook < std::chrono::milliseconds(250))
                return false;
            lastLook = std::chrono::steady_clock::now();
            const QImage screen = Screen();
            for (int nRow = 0; nRow < Grid()->model()->rowCount(); ++nRow) {
                if (StudentOfRow(nRow) == nOther && NearScreen(PictureColour(screen, nRow), kScreens[nOther - 1].rgb))
                    return true;
            }
            return false;
        },
        kWatchdog))
        << "the returning student's picture never showed";
    EXPECT_EQ(TeacherErrorsSince(nLogFrom), std::vector<std::string>{});

    // SIGTERM, a demo running, ends the program's classroom: both students
    // are let go.
    from = {Student(1).LineCount(), Student(2).LineCount()};
    EXPECT_EQ(Script({"SELA"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(Script({"DEWN", "0"}), (std::pair<std::string, int>{"true", 0}));
    for (unsigned n = 1; n <= kStudents; ++n)
        EXPECT_TRUE(StudentSays(n, "demostart", from[n - 1])) << n;
    from = {Student(1).LineCount(), Student(2).LineCount()};
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(RunMainLoopUntil([&] { return IsTeacherTerminated(); }, kWatchdog));
    for (unsigned n = 1; n <= kStudents; ++n)
        EXPECT_TRUE(StudentSays(n, "state Disconnected", from[n - 1])) << n;

    // The whole lesson wrote no ERROR line beyond those it writes by design,
    // on either side; the students' files are whole once they have ended.
    std::vector<std::string> vecErrors = UnexpectedErrors("teacher", TeacherLogFolder());
    EXPECT_FALSE(test::ListLogFiles(TeacherLogFolder()).empty()) << "the teacher wrote no log file";
    for (unsigned n = 1; n <= kStudents; ++n) {
        EXPECT_TRUE(Student(n).Finish()) << n;
        for (std::string& strLine : UnexpectedErrors(Student(n).GetName().c_str(), StudentLogFolder(n)))
            vecErrors.push_back(std::move(strLine));
        EXPECT_FALSE(test::ListLogFiles(StudentLogFolder(n)).empty()) << "student " << n << " wrote no log file";
    }
    std::string strErrors;
    for (const std::string& strLine : vecErrors)
        strErrors += "  " + strLine + "\n";
    EXPECT_TRUE(vecErrors.empty()) << "ERROR lines in an ordinary lesson:\n" << strErrors;
}

// Stop Class with a self-joined student selected, then CLON with another
// classroom's name while a class runs, with a student in it: the running
// class ends, the other classroom starts once, on the real core, and the
// answer is what came of it; students are offered the new one.
TEST_F(TeacherEndToEndTest, ScriptedStartOfAnotherClassroomEndsTheRunningClassFirst) {
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunMainLoopUntil([&] { return Window()->IsClassroomStarted(); }, kWatchdog));
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return !Student(1).Matching("available", {"id=" + m_strClassroomId.toStdString()}).empty(); },
        kWatchdog));
    ASSERT_TRUE(Student(1).Do("join " + m_strClassroomId.toStdString()));
    ASSERT_TRUE(StudentSays(1, "state Connected"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == 1; }, kWatchdog));

    // Stop Class with the self-joined student selected: the stop takes it
    // out of the classroom, and nothing is said of it at ERROR.
    std::size_t nStopFrom = TeacherLogLines();
    std::size_t nStudentStop = Student(1).LineCount();
    EXPECT_EQ(Script({"SELA"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(Script({"CLOF"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_TRUE(StudentSays(1, "state Disconnected", nStudentStop));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Window()->GetClassroomState() == eStopped; }, kWatchdog));
    EXPECT_EQ(TeacherErrorsSince(nStopFrom), std::vector<std::string>{});
    // Started again, the student joins once more.
    nStudentStop = Student(1).LineCount();
    EXPECT_EQ(Script({"CLON"}), (std::pair<std::string, int>{"true", 0}));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Window()->IsClassroomStarted(); }, kWatchdog));
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            return !Student(1).Matching("available", {"id=" + m_strClassroomId.toStdString()}, nStudentStop).empty();
        },
        kWatchdog));
    ASSERT_TRUE(Student(1).Do("join " + m_strClassroomId.toStdString()));
    ASSERT_TRUE(StudentSays(1, "state Connected", nStudentStop));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == 1; }, kWatchdog));

    const std::size_t nLogFrom = TeacherLogLines();
    const std::size_t nStudentFrom = Student(1).LineCount();
    EXPECT_EQ(Script({"CLON", "Chem"}), (std::pair<std::string, int>{"true", 0}));
    QString strChemId;
    for (const QVariant& entry : Window()->getClassroomManagerDelegate()->getClassroomList()) {
        if (entry.toMap().value(QStringLiteral("ClassroomName")).toString() == QStringLiteral("Chem"))
            strChemId = entry.toMap().value(QStringLiteral("ClassroomGUID")).toString();
    }
    ASSERT_FALSE(strChemId.isEmpty());
    EXPECT_TRUE(RunMainLoopUntil(
        [&] { return Window()->IsClassroomStarted() && Window()->getCurrentClassroomId() == strChemId; }, kWatchdog))
        << Window()->windowTitle().toStdString();
    EXPECT_TRUE(Window()->windowTitle().contains(QStringLiteral("Chem"))) << Window()->windowTitle().toStdString();
    // The student was let go by the old class and is offered the new one.
    EXPECT_TRUE(StudentSays(1, "state Disconnected", nStudentFrom));
    EXPECT_TRUE(RunMainLoopUntil(
        [&] {
            return !Student(1)
                        .Matching("available", {"id=" + strChemId.toStdString(), "name=Chem"}, nStudentFrom)
                        .empty();
        },
        kWatchdog));

    // The same name again: the running class is left as it is.
    EXPECT_EQ(Script({"CLON", "Chem"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_EQ(Script({"CLON"}), (std::pair<std::string, int>{"true", 0}));
    EXPECT_TRUE(Window()->IsClassroomStarted());

    // No start was refused: "classroom is started / starting" is no line of
    // an ordinary lesson.
    EXPECT_EQ(TeacherErrorsSince(nLogFrom), std::vector<std::string>{});
    EXPECT_TRUE(QuitTeacher());
}

}  // namespace

int main(int argc, char** argv) {
    return test::RunTeacherEndToEndTests(argc, argv, g_strSetUpError);
}
