#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "IRemoteControlKbdData.h"
#include "IRemoteControlMiceData.h"
#include "app/AppFixture.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneQtTestLoop.h"
#include "system/StudentInstanceLock.h"
#include "app/StudentLaunchSettings.h"
#include "windows/StudentMainWindowController.h"
#include "app/StudentPreferences.h"
#include "windows/StudentPreferencesWindowController.h"
#include "system/StudentSignalRelay.h"

using namespace orlune;

namespace {

std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsDefaultAction(int nSignal) {
    struct sigaction action {};
    ::sigaction(nSignal, nullptr, &action);
    return action.sa_handler == SIG_DFL;
}

}  // namespace

// --- preference repairs -----------------------------------------------------

struct CRepairCase {
    const char* pszKey;
    std::optional<std::int64_t> nStored;  // nullopt: a string is stored
    std::int64_t nExpected;
};

class StudentRepairTest : public testing::TestWithParam<CRepairCase> {};

TEST_P(StudentRepairTest, OutOfRangeValuesGetTheirDefaultAndValuesInRangeStay) {
    CAppFixture fixture;
    const CRepairCase& repair = GetParam();
    COrlunePlistDictionary dict;
    if (repair.nStored) {
        dict.SetUnsigned(repair.pszKey, static_cast<std::uint64_t>(*repair.nStored));
    } else {
        dict.SetString(repair.pszKey, "60001");
    }
    dict.SetString("Nickname", "kept");
    ASSERT_TRUE(COrluneMachineFile::Save(fixture.UserPath(), dict));

    ASSERT_TRUE(CStudentLaunchSettings::RepairPreferences(fixture.UserPath()));

    const COrlunePlistDictionary repaired = COrluneMachineFile::Load(fixture.UserPath());
    EXPECT_EQ(repaired.GetInteger(repair.pszKey), repair.nExpected);
    EXPECT_EQ(repaired.GetString("Nickname"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Keys, StudentRepairTest,
                         testing::Values(CRepairCase{"LoggingLevel", 7, 2}, CRepairCase{"LoggingLevel", 0, 0},
                                         CRepairCase{"LoggingLevel", 4, 4}, CRepairCase{"DiscoveryPort", 0, 60001},
                                         CRepairCase{"ConnectorPort", 70000, 60000}, CRepairCase{"ThumbnailPort", 1, 1},
                                         CRepairCase{"ThumbnailPort", 65535, 65535},
                                         CRepairCase{"DiscoveryPort", std::nullopt, 60001},
                                         CRepairCase{"ThumbnailPort", std::nullopt, 60002}));

TEST(StudentLaunchSettingsTest, MissingPreferencesGetEveryDefaultInAFolderMadeForThem) {
    CAppFixture fixture;
    const std::string strPath = (fixture.m_folder / "zelto" / "prefs.plist").string();
    ASSERT_TRUE(CStudentLaunchSettings::RepairPreferences(strPath));
    const COrlunePlistDictionary dict = COrluneMachineFile::Load(strPath);
    EXPECT_EQ(dict.GetInteger("LoggingLevel"), 2);
    EXPECT_EQ(dict.GetInteger("DiscoveryPort"), 60001);
    EXPECT_EQ(dict.GetInteger("ThumbnailPort"), 60002);
    EXPECT_EQ(dict.GetInteger("ConnectorPort"), 60000);
}

TEST(StudentLaunchSettingsTest, SanePreferencesAreNotRewritten) {
    CAppFixture fixture;
    ASSERT_TRUE(CStudentLaunchSettings::RepairPreferences(fixture.UserPath()));
    const std::string strBefore = ReadFile(fixture.UserPath());
    // A foreign byte that a rewrite would drop shows whether the file was touched.
    { std::ofstream(fixture.UserPath(), std::ios::app) << "\n"; }
    ASSERT_TRUE(CStudentLaunchSettings::RepairPreferences(fixture.UserPath()));
    EXPECT_EQ(ReadFile(fixture.UserPath()), strBefore + "\n");
}

TEST(StudentLaunchSettingsTest, StartupTypeReadsZeroWithoutFileOrKey) {
    CAppFixture fixture;
    EXPECT_EQ(CStudentLaunchSettings::StartupType(fixture.MachinePath()), 0);
    fixture.WriteMachineFile(std::nullopt, true);
    EXPECT_EQ(CStudentLaunchSettings::StartupType(fixture.MachinePath()), 0);
    fixture.WriteMachineFile(2);
    EXPECT_EQ(CStudentLaunchSettings::StartupType(fixture.MachinePath()), 2);
}

// --- single instance --------------------------------------------------------

TEST(StudentInstanceLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    CAppFixture fixture;
    const std::string strPath = (fixture.m_folder / "orlune-student.lock").string();
    CStudentInstanceLock first;
    CStudentInstanceLock second;
    ASSERT_EQ(first.Acquire(strPath), CStudentInstanceLock::EResult::eAcquired);
    EXPECT_EQ(second.Acquire(strPath), CStudentInstanceLock::EResult::eHeld);
    first.Release();
    EXPECT_EQ(second.Acquire(strPath), CStudentInstanceLock::EResult::eAcquired);
}

TEST(StudentInstanceLockTest, WithoutRuntimeFolderTheApplicationRunsUnguarded) {
    CStudentInstanceLock lock;
    EXPECT_EQ(lock.Acquire(""), CStudentInstanceLock::EResult::eUnguarded);
    EXPECT_EQ(lock.Acquire("/nonexistent-orlune-folder/orlune-student.lock"),
              CStudentInstanceLock::EResult::eUnguarded);
}

TEST(StudentInstanceLockTest, DefaultPathIsInTheRuntimeFolder) {
    const char* pOld = std::getenv("XDG_RUNTIME_DIR");
    const std::string strOld = pOld ? pOld : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(CStudentInstanceLock::DefaultPath(), "/run/user/1234/orlune-student.lock");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(CStudentInstanceLock::DefaultPath(), "");
    if (pOld) {
        ::setenv("XDG_RUNTIME_DIR", strOld.c_str(), 1);
    }
}

// --- the helper's reply may take longer than the IPC default ---------------

TEST(StudentAppProcessTest, IpcRepliesWaitLongerThanTheHelpersAdministratorPrompt) {
    COrluneIPCSettings::Reset();
    ASSERT_LT(COrluneIPCSettings::GetAsyncReplyTimeout(), std::chrono::seconds(125));
    CStudentAppDelegate::ConfigureProcess();
    EXPECT_GE(COrluneIPCSettings::GetAsyncReplyTimeout(), std::chrono::seconds(125));
    COrluneIPCSettings::Reset();
}

// --- main window decision ---------------------------------------------------

struct CWindowCase {
    std::optional<bool> bMachine;  // "AllowOpenEnrollment" in the machine file
    std::optional<bool> bUser;     // the same key in the user's own preferences
    bool bWindow;
};

class StudentMainWindowDecisionTest : public testing::TestWithParam<CWindowCase> {};

TEST_P(StudentMainWindowDecisionTest, OnlyTheMachineFileDecides) {
    CAppFixture fixture;
    const CWindowCase& entry = GetParam();
    fixture.WriteMachineFile(1, entry.bMachine);
    if (entry.bUser) {
        COrlunePlistDictionary user;
        user.SetBool("AllowOpenEnrollment", *entry.bUser);
        COrluneMachineFile::Save(fixture.UserPath(), user);
    }
    CStudentAppDelegate& delegate = fixture.Launch();
    EXPECT_EQ(delegate.mainWindow() != nullptr, entry.bWindow);
    EXPECT_EQ(delegate.AllowOpenEnrollmentConnection(), entry.bWindow);
    if (delegate.mainWindow() != nullptr) {
        EXPECT_TRUE(delegate.mainWindow()->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StudentMainWindowDecisionTest,
                         testing::Values(CWindowCase{true, std::nullopt, true}, CWindowCase{false, std::nullopt, false},
                                         CWindowCase{std::nullopt, std::nullopt, false},
                                         CWindowCase{false, true, false}, CWindowCase{std::nullopt, true, false},
                                         CWindowCase{true, false, true}));

// Open enrolment written as a number: the application honours what the
// package's configuration step reads as the same value.
TEST(StudentAppDelegateTest, OpenEnrollmentAsANumberIsZeroOffAndAnyOtherOn) {
    for (const auto& [nValue, bOn] : {std::pair<std::uint64_t, bool>{1, true}, {0, false}, {7, true}}) {
        CAppFixture fixture;
        COrlunePlistDictionary dict;
        dict.SetUnsigned("AllowOpenEnrollment", nValue);
        ASSERT_TRUE(COrluneMachineFile::Save(fixture.MachinePath(), dict));
        EXPECT_EQ(fixture.Launch().AllowOpenEnrollmentConnection(), bOn) << nValue;
    }
}

TEST(StudentAppDelegateTest, WithoutMachineFileThereIsNoWindowAndBringToFrontOnlyActivates) {
    CAppFixture fixture;
    CStudentAppDelegate& delegate = fixture.Launch();
    ASSERT_EQ(delegate.mainWindow(), nullptr);
    delegate.bringToFront();
    delegate.reopen();
    EXPECT_EQ(delegate.mainWindow(), nullptr);
}

TEST(StudentAppDelegateTest, ReopenShowsAHiddenMainWindow) {
    CAppFixture fixture;
    fixture.WriteMachineFile(1, true);
    CStudentAppDelegate& delegate = fixture.Launch();
    ASSERT_NE(delegate.mainWindow(), nullptr);
    delegate.mainWindow()->close();
    ASSERT_FALSE(delegate.mainWindow()->isVisible());
    delegate.reopen();
    EXPECT_TRUE(delegate.mainWindow()->isVisible());
}

TEST(StudentAppDelegateTest, LaunchStartsTheCoreAndTheHubKnowsTheWindow) {
    CAppFixture fixture;
    fixture.WriteMachineFile(2, true);
    CStudentAppDelegate& delegate = fixture.Launch();
    ASSERT_NE(delegate.classroomManager(), nullptr);
    EXPECT_TRUE(delegate.classroomManager()->HasStudentManager());
    const auto entries = fixture.m_spJournal->Peek();
    EXPECT_NE(std::find(entries.begin(), entries.end(), "core.Start"), entries.end());
}

TEST(StudentAppDelegateTest, LaunchRepairsThePreferencesBeforeTheCoreReadsThem) {
    CAppFixture fixture;
    COrlunePlistDictionary dict;
    dict.SetUnsigned("ConnectorPort", 70000);
    COrluneMachineFile::Save(fixture.UserPath(), dict);
    fixture.Launch();
    EXPECT_EQ(COrluneMachineFile::Load(fixture.UserPath()).GetInteger("ConnectorPort"), 60000);
    EXPECT_EQ(fixture.m_pDelegate->classroomManager()->GetStudentData()->GetConnectorPort(), 60000);
}

TEST(StudentAppDelegateTest, FileLoggingGoesToTheStudentLogFolderAndStopsAtTermination) {
    CAppFixture fixture;
    fixture.WriteMachineFile(1);
    // INFO lines pass at level 1 (the default, 2, keeps WARNING and above).
    COrlunePlistDictionary dict;
    dict.SetUnsigned("LoggingLevel", 1);
    COrluneMachineFile::Save(fixture.UserPath(), dict);
    auto setup = fixture.Setup();
    setup.bFileLogging = true;
    CStudentAppDelegate& delegate = fixture.Launch(std::move(setup));
    ASSERT_TRUE(GetOrluneLogger()->IsLoggingStarted());
    ASSERT_TRUE(delegate.requestQuit());
    EXPECT_FALSE(GetOrluneLogger()->IsLoggingStarted());
    const auto records = orlune::test::ReadLogRecords(fixture.m_folder / "log");
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const auto& r) { return r.strText == "StudentAppDelegate: terminated"; }));
}

// --- quit policy and termination --------------------------------------------

struct CQuitCase {
    std::optional<int> nType;  // nullopt: no machine file
    bool bShuttingDown;
    bool bQuits;
};

class StudentQuitPolicyTest : public testing::TestWithParam<CQuitCase> {};

TEST_P(StudentQuitPolicyTest, TypeZeroQuitsOnlyWhenTheSystemGoesDown) {
    CAppFixture fixture;
    const CQuitCase& entry = GetParam();
    if (entry.nType) {
        fixture.WriteMachineFile(*entry.nType);
    }
    CStudentAppDelegate& delegate = fixture.Launch();
    fixture.m_spJournal->Take();
    if (entry.bShuttingDown) {
        // willShutDown asks to quit by itself.
        delegate.willShutDown();
        EXPECT_TRUE(delegate.isShuttingDown());
    } else {
        EXPECT_EQ(delegate.requestQuit(), entry.bQuits);
    }
    EXPECT_EQ(delegate.hasTerminated(), entry.bQuits);
    EXPECT_EQ(fixture.m_nQuits, entry.bQuits ? 1 : 0);
    const auto entries = fixture.m_spJournal->Peek();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "core.Stop"), entry.bQuits ? 1 : 0);
    // A second request never runs the steps again.
    delegate.requestQuit();
    EXPECT_LE(fixture.m_nQuits, 1);
}

INSTANTIATE_TEST_SUITE_P(Types, StudentQuitPolicyTest,
                         testing::Values(CQuitCase{std::nullopt, false, false}, CQuitCase{0, false, false},
                                         CQuitCase{1, false, true}, CQuitCase{2, false, true},
                                         CQuitCase{std::nullopt, true, true}, CQuitCase{0, true, true},
                                         CQuitCase{1, true, true}, CQuitCase{2, true, true}));

TEST(StudentQuitPolicyTest, TheStartupTypeIsReadAtEachRequest) {
    CAppFixture fixture;
    fixture.WriteMachineFile(0);
    CStudentAppDelegate& delegate = fixture.Launch();
    EXPECT_FALSE(delegate.requestQuit());
    fixture.WriteMachineFile(1);
    EXPECT_TRUE(delegate.requestQuit());
}

// --- signals ----------------------------------------------------------------

TEST(StudentSignalTest, TypeZeroCatchesTermAndQuitAndOtherTypesKeepTheDefault) {
    CAppFixture fixture;
    fixture.WriteMachineFile(0);
    CStudentAppDelegate& delegate = fixture.Launch();
    EXPECT_FALSE(IsDefaultAction(SIGTERM));
    EXPECT_FALSE(IsDefaultAction(SIGQUIT));
    // The preferences window calls this after a changed type.
    fixture.WriteMachineFile(1);
    delegate.configureIgnoringSignals();
    EXPECT_TRUE(IsDefaultAction(SIGTERM));
    EXPECT_TRUE(IsDefaultAction(SIGQUIT));
    fixture.WriteMachineFile(0);
    delegate.configureIgnoringSignals();
    EXPECT_FALSE(IsDefaultAction(SIGTERM));
    fixture.m_pDelegate.reset();
    EXPECT_TRUE(IsDefaultAction(SIGTERM));
}

TEST(StudentSignalTest, TypeZeroIgnoresTermWithAWarningUntilShuttingDown) {
    COrluneLogCapture capture;
    CAppFixture fixture;
    fixture.WriteMachineFile(0);
    CStudentAppDelegate& delegate = fixture.Launch();
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_EQ(::raise(SIGQUIT), 0);
    // Both arrive on the event loop.
    ASSERT_TRUE(RunMainLoopUntil([&] { return delegate.signalRelay()->DeliveredCount() == 2; }));
    EXPECT_EQ(fixture.m_nQuits, 0);
    EXPECT_FALSE(delegate.hasTerminated());
    EXPECT_EQ(capture.Count("WARNING",
                            "StudentAppDelegate: signal 15 ignored; with startup type 0 the application runs until "
                            "log-out"),
              1u);
    EXPECT_EQ(capture.CountContaining("WARNING", "signal 3 ignored"), 1u);
}

// The package's removal marks the daemon's folder while it ends the
// applications: then SIGTERM lets a copy of startup type 0 leave its
// classroom and quit. A mark no user could have made is needed: a file of
// another user, or a folder under the name, changes nothing.
TEST(StudentSignalTest, TypeZeroLeavesAndQuitsOnTermOnlyWhileRootsRemovalMarkIsThere) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to make a mark of another user";
    }
    const struct {
        const char* pszName;
        int nKind;  // 0 none, 1 root's file, 2 a file of uid 1, 3 a folder
        bool bQuits;
    } kCases[] = {{"no mark", 0, false}, {"root's mark", 1, true}, {"a user's mark", 2, false}, {"a folder", 3, false}};
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        CAppFixture fixture;
        fixture.WriteMachineFile(0);
        const std::filesystem::path run = fixture.m_folder / "run";
        std::filesystem::create_directories(run);
        COrluneIPCSettings::SetRunDirectory(run.string());
        const std::filesystem::path mark = run / "package-removal";
        if (testCase.nKind == 3) {
            std::filesystem::create_directory(mark);
        } else if (testCase.nKind != 0) {
            std::ofstream(mark).put('\n');
            if (testCase.nKind == 2) {
                ASSERT_EQ(::chown(mark.c_str(), 1, 1), 0);
            }
        }
        CStudentAppDelegate& delegate = fixture.Launch();
        fixture.m_spJournal->Take();
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(RunMainLoopUntil([&] { return delegate.signalRelay()->DeliveredCount() == 1; }));
        EXPECT_EQ(delegate.hasTerminated(), testCase.bQuits);
        EXPECT_EQ(fixture.m_nQuits, testCase.bQuits ? 1 : 0);
        const auto entries = fixture.m_spJournal->Peek();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "core.Stop"), testCase.bQuits ? 1 : 0);
        COrluneIPCSettings::Reset();
    }
}

// The administrator's helper and the configuration step replace the machine
// file while the application runs; an editor may write it in place; on a
// fresh computer its folder may not exist before the first change.
struct CMachineWriteCase {
    const char* pszName;
    bool bFolderMadeLater;
    // Put a file holding the type at strPath, taking turns, the first one first.
    void (*write[2])(const std::string& strPath, int nType);
};

void SaveByRename(const std::string& strPath, int nType) {
    COrlunePlistDictionary dict;
    dict.SetUnsigned("StartupType", static_cast<std::uint64_t>(nType));
    const std::string strNew = strPath + ".new";
    ASSERT_TRUE(COrluneMachineFile::Save(strNew, dict));
    ASSERT_EQ(::rename(strNew.c_str(), strPath.c_str()), 0);
}

void WriteInPlace(const std::string& strPath, int nType) {
    // The bytes are made beside the watched folder: only the write itself
    // may be seen.
    const std::string strNew = std::filesystem::path(strPath).parent_path().string() + ".bytes";
    SaveByRename(strNew, nType);
    const std::string strBytes = ReadFile(strNew);
    std::filesystem::remove(strNew);
    std::ofstream out(strPath, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    ASSERT_TRUE(out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size())).flush());
}

class StudentMachineFileFollowTest : public testing::TestWithParam<CMachineWriteCase> {};

TEST_P(StudentMachineFileFollowTest, SignalsAndQuitPolicyFollowEveryChangeOfTheMachineFile) {
    const CMachineWriteCase& entry = GetParam();
    CAppFixture fixture;
    CStudentAppSetup setup = fixture.Setup();
    if (entry.bFolderMadeLater) {
        setup.strMachinePath = (fixture.m_folder / "etc" / "orlune" / "machine.plist").string();
    } else {
        SaveByRename(setup.strMachinePath, 0);
    }
    const std::string strPath = setup.strMachinePath;
    CStudentAppDelegate& delegate = fixture.Launch(std::move(setup));
    ASSERT_FALSE(IsDefaultAction(SIGTERM));
    if (entry.bFolderMadeLater) {
        std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
        SaveByRename(strPath, 0);
    }
    // Each change is followed, back and forth, without anything asking the
    // application to look.
    const int kTypes[] = {2, 0, 1, 0};
    for (std::size_t i = 0; i < std::size(kTypes); ++i) {
        const int nType = kTypes[i];
        SCOPED_TRACE("startup type " + std::to_string(nType));
        entry.write[i % 2](strPath, nType);
        ASSERT_TRUE(RunMainLoopUntil([&] { return IsDefaultAction(SIGTERM) == (nType != 0); }));
        EXPECT_EQ(IsDefaultAction(SIGQUIT), nType != 0);
    }
    EXPECT_FALSE(delegate.requestQuit());
    entry.write[0](strPath, 2);
    ASSERT_TRUE(RunMainLoopUntil([&] { return IsDefaultAction(SIGTERM); }));
    EXPECT_TRUE(delegate.requestQuit());
}

const CMachineWriteCase kMachineWriteCases[] = {
    {"ReplacedByRename", false, {&SaveByRename, &SaveByRename}},
    {"WrittenInPlace", false, {&WriteInPlace, &WriteInPlace}},
    // The file now at the path is followed, not the one renamed away.
    {"InPlaceAfterARename", false, {&SaveByRename, &WriteInPlace}},
    {"FolderMadeAfterLaunch", true, {&SaveByRename, &SaveByRename}},
};

INSTANTIATE_TEST_SUITE_P(Writers, StudentMachineFileFollowTest, testing::ValuesIn(kMachineWriteCases),
                         [](const testing::TestParamInfo<CMachineWriteCase>& info) { return info.param.pszName; });

// --- remote input -----------------------------------------------------------

// The teacher's remote keyboard and mouse input is not authenticated: the
// application carries it out only where the administrator's machine file
// says "RemoteInputEnabled" true; absent, false or of another type, it is
// dropped before it reaches the input layer.
namespace {

// Key 30 (A) pressed; a left click at 12,34.
class CRemoteKey : public IRemoteControlKbdData {
public:
    std::uint32_t GetScanCode() const override { return 30; }
    bool GetState() const override { return true; }
    void GetSpecialKeys(bool& bControl, bool& bAlt, bool& bShift) const override { bControl = bAlt = bShift = false; }
    bool ProcessScanCode() override { return true; }
};
class CRemoteClick : public IRemoteControlMiceData {
public:
    void GetMouseButtonState(bool& bLeft, bool& bRight, bool& bMiddle, bool& bDoubleClick) const override {
        bLeft = true;
        bRight = bMiddle = bDoubleClick = false;
    }
    std::int16_t GetMouseXPos() const override { return 12; }
    std::int16_t GetMouseYPos() const override { return 34; }
};

}  // namespace

TEST(StudentRemoteInputSettingTest, OnlyTheMachineFilesTrueLetsRemoteInputThrough) {
    const struct {
        const char* pszName;
        std::function<void(COrlunePlistDictionary&)> write;
        bool bCarriedOut;
    } cases[] = {
        {"absent", [](COrlunePlistDictionary&) {}, false},
        {"false", [](COrlunePlistDictionary& dict) { dict.SetBool("RemoteInputEnabled", false); }, false},
        {"the number 1", [](COrlunePlistDictionary& dict) { dict.SetUnsigned("RemoteInputEnabled", 1); }, false},
        {"true", [](COrlunePlistDictionary& dict) { dict.SetBool("RemoteInputEnabled", true); }, true},
    };
    for (const auto& oneCase : cases) {
        SCOPED_TRACE(oneCase.pszName);
        // File logging at the level a new user's preferences hold (WARNING):
        // where the setting lets input through, the log says so and names it.
        COrluneLogCapture capture(orlune::eWarning);
        CAppFixture fixture;
        COrlunePlistDictionary dict;
        dict.SetUnsigned("StartupType", 2);
        oneCase.write(dict);
        ASSERT_TRUE(COrluneMachineFile::Save(fixture.MachinePath(), dict));
        CStudentAppSetup setup = fixture.Setup();
        auto spControls = std::make_shared<CRecordingControls>(fixture.m_spJournal);
        setup.hubSetup.spControls = spControls;
        CStudentAppDelegate& delegate = fixture.Launch(std::move(setup));
        ASSERT_TRUE(delegate.classroomManager());
        fixture.m_spJournal->Take();
        delegate.classroomManager()->mouseEvent(std::make_shared<CRemoteClick>());
        delegate.classroomManager()->keyEvent(std::make_shared<CRemoteKey>());
        const auto entries = fixture.m_spJournal->Take();
        const auto count = [&](const std::string& strStart) {
            return std::count_if(entries.begin(), entries.end(),
                                 [&](const std::string& strEntry) { return strEntry.rfind(strStart, 0) == 0; });
        };
        EXPECT_EQ(count("remote.mouse 12,34 left"), oneCase.bCarriedOut ? 1 : 0);
        EXPECT_EQ(count("remote.key 30"), oneCase.bCarriedOut ? 1 : 0);
        const auto& records = capture.Records();
        const auto saysOn = std::count_if(records.begin(), records.end(), [&](const COrluneLogRecord& record) {
            return record.strText.find("RemoteInputEnabled in " + fixture.MachinePath()) != std::string::npos &&
                   record.strText.find("remote keyboard and mouse input on") != std::string::npos;
        });
        EXPECT_EQ(saysOn, oneCase.bCarriedOut ? 1 : 0);
    }
}

// --- status icon ------------------------------------------------------------

namespace {

QStringList MenuTexts(QMenu* pMenu) {
    QStringList texts;
    for (QAction* pAction : pMenu->actions()) {
        texts << (pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
    }
    return texts;
}

QAction* MenuEntry(QMenu* pMenu, const QString& strText) {
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->text() == strText) {
            return pAction;
        }
    }
    return nullptr;
}

}  // namespace

TEST(StudentStatusItemTest, TheMenuOffersShowClassroomsOnlyWithAMainWindow) {
    for (bool bWindow : {true, false}) {
        SCOPED_TRACE(bWindow);
        CAppFixture fixture;
        fixture.WriteMachineFile(1, bWindow);
        auto setup = fixture.Setup();
        setup.bTrayIcon = true;
        CStudentAppDelegate& delegate = fixture.Launch(std::move(setup));
        ASSERT_NE(delegate.statusMenu(), nullptr);
        const QStringList expected = bWindow ? QStringList{"Preferences…", "Show classrooms", "-", "Quit"}
                                             : QStringList{"Preferences…", "-", "Quit"};
        EXPECT_EQ(MenuTexts(delegate.statusMenu()), expected);
    }
}

TEST(StudentStatusItemTest, EntriesAndClickActOnTheApplication) {
    CAppFixture fixture;
    fixture.WriteMachineFile(1, true);
    auto setup = fixture.Setup();
    setup.bTrayIcon = true;
    CStudentAppDelegate& delegate = fixture.Launch(std::move(setup));

    MenuEntry(delegate.statusMenu(), "Preferences…")->trigger();
    ASSERT_NE(delegate.preferencesWindow(), nullptr);
    EXPECT_TRUE(delegate.preferencesWindow()->isVisible());
    CStudentPreferencesWindowController* pFirst = delegate.preferencesWindow();
    MenuEntry(delegate.statusMenu(), "Preferences…")->trigger();
    EXPECT_EQ(delegate.preferencesWindow(), pFirst);

    delegate.mainWindow()->hide();
    MenuEntry(delegate.statusMenu(), "Show classrooms")->trigger();
    EXPECT_TRUE(delegate.mainWindow()->isVisible());

    delegate.mainWindow()->hide();
    emit delegate.statusItem()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(delegate.mainWindow()->isVisible());

    MenuEntry(delegate.statusMenu(), "Quit")->trigger();
    EXPECT_TRUE(delegate.hasTerminated());
    EXPECT_EQ(fixture.m_nQuits, 1);
}

TEST(StudentStatusItemTest, TheImageFollowsTheConnection) {
    CAppFixture fixture;
    fixture.WriteMachineFile(1);
    auto setup = fixture.Setup();
    setup.bTrayIcon = true;
    CStudentAppDelegate& delegate = fixture.Launch(std::move(setup));
    const auto Pixels = [&] { return delegate.statusItem()->icon().pixmap(QSize(32, 32)).toImage(); };
    const QImage disconnected = Pixels();
    EXPECT_EQ(delegate.statusItemImage(), "student_disconnected");
    EXPECT_FALSE(disconnected.isNull());

    fixture.m_spCenter->post(CStudentClassroomManager::kClassroomConnected, &fixture);
    EXPECT_EQ(delegate.statusItemImage(), "student_connected");
    EXPECT_NE(Pixels(), disconnected);

    fixture.m_spCenter->post(CStudentClassroomManager::kClassroomDisconnected, &fixture);
    EXPECT_EQ(delegate.statusItemImage(), "student_disconnected");
    EXPECT_EQ(Pixels(), disconnected);
}
