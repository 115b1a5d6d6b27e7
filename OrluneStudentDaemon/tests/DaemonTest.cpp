#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "processes/AppManager.h"
#include "AppTracker.h"
#include "machine/CLogindConsoleUser.h"
#include "CLogindPowerControl.h"
#include "CLogindStartGate.h"
#include "ipc/COrlunePolkitAuthority.h"
#include "CStudentDaemonService.h"
#include "OrluneChildProcess.h"
#include "OrluneDBusMock.h"
#include "OrluneKillWatchdog.h"
#include "ipc/OrluneIPCSettings.h"
#include "ipc/OrluneIPCSocket.h"
#include "OrluneLogCapture.h"
#include "processes/OrluneInstalledPaths.h"
#include "settings/OrluneMachineFile.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSystemdUserManager.h"
#include "logging/OrluneSystemLog.h"
#include "processes/ProcessHandler.h"
#include "queue/OrluneMainQueue.h"
#include "UserHandler.h"
#include "ipc/XPCManager.h"

using namespace std::chrono_literals;
using orlune::test::CChildProcess;

namespace {

const char* const kLogin1 = "org.freedesktop.login1";
const char* const kMock = "org.freedesktop.DBus.Mock";
const char* const kPolkit = "org.freedesktop.PolicyKit1";
const char* const kPolkitPath = "/org/freedesktop/PolicyKit1/Authority";

// Two users of every Debian system stand for two students.
struct CTestUser {
    const char* pszName;
    const char* pszSession;
    uid_t nUid;
};
const CTestUser kA{"daemon", "c1", 1};
const CTestUser kB{"bin", "c2", 2};

// A program a pupil runs in place of the application (see StartStandIn).
struct CStandIn {
    const char* pszName;
    // Run by sh with $1 the application's folder and $2 its path.
    const char* pszScript;
    // Its executable's link reads "<application path> (deleted)".
    bool bDeleted;
};

std::string SessionPath(const char* pszSession) {
    return std::string("/org/freedesktop/login1/session/") + pszSession;
}

// logind's console user as the daemon sees it, with a way to hand the daemon
// a change at once, inside the running turn of the main loop, instead of
// once logind's signal has come in.
class CConsoleRelay : public IConsoleUserSource {
public:
    explicit CConsoleRelay(CLogindConsoleUser& logind) : m_logind(logind) {}

    std::optional<CConsoleUser> GetCurrentUser() override { return m_logind.GetCurrentUser(); }
    void SetChangeHandler(ChangeHandler handler) override {
        m_handler = handler;
        m_logind.SetChangeHandler(std::move(handler));
    }
    void HandOverNow() {
        if (m_handler) {
            m_handler(m_logind.Read());
        }
    }

private:
    CLogindConsoleUser& m_logind;
    ChangeHandler m_handler;
};

// The daemon's parts in this process, against a mock logind on a private
// bus; the "installed student application" is the IPC test peer program,
// which the launcher runs as the user ("launch <user>").
class DaemonTest : public testing::Test {
protected:
    void SetUp() override {
        if (::getuid() != 0) {
            GTEST_SKIP() << "needs root to run copies of the application as other users";
        }
        if (::getpwnam(kA.pszName) == nullptr || ::getpwnam(kB.pszName) == nullptr) {
            GTEST_SKIP() << "the users daemon and bin are missing";
        }
        m_folder = orlune::test::MakeTempFolder("orlune-daemon-");
        ASSERT_FALSE(m_folder.empty());
        ::chmod(m_folder.c_str(), 0755);
        COrluneIPCSettings::SetRunDirectory(m_folder.string());
        COrluneIPCSettings::SetServerUid(::getuid());
        m_strMachineFile = (m_folder / "orlune-student.plist").string();
        // A copy of its own: tests running side by side count and end only their own copies.
        m_strApp = CopyOfThePeer("orlune-student");
        AppManager::SetApplicationPath(m_strApp);
        AppManager::SetLaunchCommand({m_strApp, "launch", "{user}"});
        // No user service manager here: a fresh start is a plain one.
        AppManager::SetResetCommand({});
        AppManager::SetKillGrace(2s);
        if (!m_bus.Start("logind", kLogin1) || !m_bus.AddTemplate(ORLUNE_POLKIT_STANDIN, kPolkit)) {
            GTEST_SKIP() << m_bus.Why();
        }
        orlune::SetSystemLogSinkForTesting([this](const std::string& strLine) {
            std::lock_guard<std::mutex> lock(m_traceLock);
            m_trace.push_back(strLine);
        });
    }
    void TearDown() override {
        StopDaemon();
        orlune::SetSystemLogSinkForTesting(nullptr);
        KillAllCopies();
        AppManager::ResetSettings();
        COrluneIPCSettings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // The test users run programs from the test's folder, which they may
    // enter wherever the build lies.
    std::string CopyOfThePeer(const char* pszName) const {
        const std::string strPath = (m_folder / pszName).string();
        std::filesystem::copy_file(ORLUNE_IPC_PEER, strPath);
        ::chmod(strPath.c_str(), 0755);
        return strPath;
    }
    void WriteStartupType(std::optional<int> nType) {
        COrlunePlistDictionary dict;
        if (nType) {
            dict.SetUnsigned("StartupType", static_cast<unsigned>(*nType));
        }
        ASSERT_TRUE(COrluneMachineFile::Save(m_strMachineFile, dict));
    }

    // A graphical session of the user, made active.
    void Login(const CTestUser& user, const char* pszClass = "user", const char* pszType = "x11") {
        if (!m_bus.Call(kLogin1, "/org/freedesktop/login1", kMock, "AddSession", "ssusb", user.pszSession, "seat0",
                        user.nUid, user.pszName, 1)) {
            Activate(user);
        }
        ASSERT_TRUE(m_bus.Call(kLogin1, SessionPath(user.pszSession).c_str(), kMock, "UpdateProperties", "sa{sv}",
                               "org.freedesktop.login1.Session", 2, "Type", "s", pszType, "Class", "s", pszClass));
    }
    // The session's display as the display manager names it to logind.
    void SetDisplay(const CTestUser& user, const char* pszDisplay) {
        ASSERT_TRUE(m_bus.Call(kLogin1, SessionPath(user.pszSession).c_str(), kMock, "UpdateProperties", "sa{sv}",
                               "org.freedesktop.login1.Session", 1, "Display", "s", pszDisplay));
    }
    void Activate(const CTestUser& user) {
        // Properties.Set: the mock's UpdateProperties cannot take a structure.
        ASSERT_TRUE(m_bus.Call(kLogin1, "/org/freedesktop/login1/seat/seat0", "org.freedesktop.DBus.Properties", "Set",
                               "ssv", "org.freedesktop.login1.Seat", "ActiveSession", "(so)", user.pszSession,
                               SessionPath(user.pszSession).c_str()));
    }
    void Logout() {
        ASSERT_TRUE(m_bus.Call(kLogin1, "/org/freedesktop/login1/seat/seat0", "org.freedesktop.DBus.Properties", "Set",
                               "ssv", "org.freedesktop.login1.Seat", "ActiveSession", "(so)", "", "/"));
    }

    // The real poll interval unless given: a start slower than the polls
    // (ASan, a loaded machine) would make the tracker decide, and start, a
    // second time.
    void StartDaemon(std::chrono::milliseconds pollInterval = 500ms) {
        m_pConsole = CLogindConsoleUser::Create();
        ASSERT_TRUE(m_pConsole);
        m_pRelay = std::make_unique<CConsoleRelay>(*m_pConsole);
        m_pGate = CLogindStartGate::Create();
        ASSERT_TRUE(m_pGate);
        m_pTracker = std::make_unique<AppTracker>(m_strMachineFile, pollInterval, m_pacing, m_silenceGrace);
        m_pTracker->SetStartGate(m_pGate.get());
        m_pUsers = std::make_unique<UserHandler>(*m_pRelay, *m_pTracker);
        m_pAuthority = std::make_shared<COrlunePolkitAuthority>(m_polkitTimeout);
        m_pService =
            std::make_unique<CStudentDaemonService>(*m_pUsers, std::make_shared<CLogindPowerControl>(), m_pAuthority);
        m_pService->SetHeardHandler([this](pid_t nPid) {
            m_pTracker->HeardFrom(nPid);
            if (m_onHeard) {
                m_onHeard(nPid);
            }
        });
        ASSERT_TRUE(XPCManager::ListenForService(
            orlune::kStudentDaemonService,
            [this](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                   const COrluneIPCPeer& peer) {
                m_pService->Handle(request, reply, peer);
                if (m_afterHandle) {
                    m_afterHandle(request);
                }
            },
            nullptr, [this](uid_t nUid) { return m_pService->IsConsoleUser(nUid); },
            [this](pid_t nPid) { return nPid == m_pTracker->GetTrackingPid(); }));
        m_pUsers->StartTrackingUsers();
    }
    void StopDaemon() {
        XPCManager::CancelService(orlune::kStudentDaemonService);
        m_pService.reset();
        m_pAuthority.reset();
        m_pUsers.reset();
        m_pTracker.reset();
        m_pGate.reset();
        m_pRelay.reset();
        m_pConsole.reset();
    }

    std::vector<pid_t> Copies(const CTestUser& user) const { return ProcessHandler::GetPidsOf(m_strApp, user.nUid); }
    // Renames a new program over the application's path, as a package
    // upgrade does.
    void ReplaceInstalledProgram() {
        const std::string strNew = m_strApp + ".dpkg-new";
        std::filesystem::copy_file(ORLUNE_IPC_PEER, strNew);
        ::chmod(strNew.c_str(), 0755);
        ASSERT_EQ(::rename(strNew.c_str(), m_strApp.c_str()), 0);
    }

    void KillAllCopies() {
        if (m_strApp.empty()) {
            return;
        }
        for (const pid_t nPid : ProcessHandler::GetPidsOf(m_strApp)) {
            // Launchers still running as root before they become the user count too.
            ::kill(nPid, SIGKILL);
        }
        RunMainLoopUntil([&] { return Copies(kA).empty() && Copies(kB).empty(); });
    }
    bool Traced(const std::string& strLine) {
        std::lock_guard<std::mutex> lock(m_traceLock);
        return std::find(m_trace.begin(), m_trace.end(), strLine) != m_trace.end();
    }
    std::size_t TraceCount(const std::string& strLine) {
        std::lock_guard<std::mutex> lock(m_traceLock);
        return static_cast<std::size_t>(std::count(m_trace.begin(), m_trace.end(), strLine));
    }
    std::size_t TracedStarting(const std::string& strStart) {
        std::lock_guard<std::mutex> lock(m_traceLock);
        return static_cast<std::size_t>(std::count_if(m_trace.begin(), m_trace.end(), [&](const std::string& strLine) {
            return strLine.rfind(strStart, 0) == 0;
        }));
    }
    void ClearTrace() {
        std::lock_guard<std::mutex> lock(m_traceLock);
        m_trace.clear();
    }
    bool Watching(const std::vector<pid_t>& notThese = {}) const {
        const pid_t nPid = m_pTracker->GetTrackingPid();
        return nPid != 0 && std::find(notThese.begin(), notThese.end(), nPid) == notThese.end();
    }

    // One request as the user's copy of the application; the response, "" for
    // an empty reply, or none without a reply.
    std::optional<std::string> Ask(const CTestUser& user, const std::string& strKey, const std::string& strValue,
                                   const char* pszProgram = nullptr, int nTimeoutMs = 5000,
                                   std::vector<std::string> extra = {}) {
        CChildProcess client;
        std::vector<std::string> args{pszProgram != nullptr ? pszProgram : m_strApp.c_str(),
                                      "send",
                                      m_folder.string(),
                                      orlune::kStudentDaemonService,
                                      strKey,
                                      strValue,
                                      std::to_string(nTimeoutMs),
                                      "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_TRUE(client.Start(args, user.nUid));
        std::optional<std::string> line;
        EXPECT_TRUE(RunMainLoopUntil([&] { return (line = client.ReadLine(5ms)).has_value(); }, 30s));
        client.Wait();
        if (!line || *line == "noreply") {
            return std::nullopt;
        }
        return line->substr(std::min<std::size_t>(6, line->size()));
    }

    // A pupil's look-alike of the application, run as the user in a user and
    // mount namespace of their own (unshare -Urm), where the application's
    // folder may be anything: started once /proc/<pid>/exe names what
    // strLink says; false (the case is skipped) when such namespaces cannot
    // be made here.
    bool StartStandIn(CChildProcess& standIn, const CStandIn& kind, const CTestUser& user) {
        const std::string strLink = m_strApp + (kind.bDeleted ? " (deleted)" : "");
        if (!standIn.Start(
                {"/usr/bin/unshare", "-Urm", "/bin/sh", "-c", kind.pszScript, "sh", m_folder.string(), m_strApp},
                user.nUid)) {
            return false;
        }
        const std::string strExe = "/proc/" + std::to_string(standIn.GetPid()) + "/exe";
        bool bExited = false;
        const bool bUp = RunMainLoopUntil([&] {
            std::error_code ec;
            bExited = standIn.Wait(0ms).has_value();
            return bExited || std::filesystem::read_symlink(strExe, ec).string() == strLink;
        });
        return bUp && !bExited;
    }

    // The login1 actions polkit says yes to; no to every other.
    void AllowPolkit(const std::vector<const char*>& actions) {
        if (actions.empty()) {
            ASSERT_TRUE(m_bus.Call(kPolkit, kPolkitPath, kMock, "SetAllowed", "as", 0));
        } else if (actions.size() == 1) {
            ASSERT_TRUE(m_bus.Call(kPolkit, kPolkitPath, kMock, "SetAllowed", "as", 1, actions[0]));
        } else {
            ASSERT_TRUE(m_bus.Call(kPolkit, kPolkitPath, kMock, "SetAllowed", "as", 2, actions[0], actions[1]));
        }
    }

    // A block inhibitor of shutdown (and so of restart) taken from logind's
    // mock, which names uid 1000 as its holder: another user's. It holds for
    // as long as the descriptor stays open.
    orlune::ipc::CUniqueFd HoldShutdownInhibitor() {
        sd_bus* pBus = nullptr;
        if (sd_bus_open_system(&pBus) < 0) {
            return {};
        }
        sd_bus_message* pReply = nullptr;
        int nFd = -1;
        if (sd_bus_call_method(pBus, kLogin1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
                               nullptr, &pReply, "ssss", "shutdown", "exam software", "an exam is running",
                               "block") >= 0 &&
            sd_bus_message_read(pReply, "h", &nFd) > 0) {
            nFd = ::fcntl(nFd, F_DUPFD_CLOEXEC, 3);
        }
        sd_bus_message_unref(pReply);
        sd_bus_flush_close_unref(pBus);
        return orlune::ipc::CUniqueFd(nFd);
    }

    bool EmitPrepareForShutdown(bool bStart) {
        return m_bus.Call(kLogin1, "/org/freedesktop/login1", kMock, "EmitSignal", "sssav",
                          "org.freedesktop.login1.Manager", "PrepareForShutdown", "b", 1, "b", bStart ? 1 : 0);
    }

    // The power calls logind's mock was sent, in order.
    std::vector<std::string> PowerCalls() {
        std::vector<std::string> calls;
        for (const auto& call : m_bus.Calls(kLogin1, "/org/freedesktop/login1")) {
            if (call.strMethod == "PowerOff" || call.strMethod == "Reboot" || call.strMethod == "TerminateSession") {
                calls.push_back(call.strMethod);
            }
        }
        return calls;
    }

    orlune::test::COrluneDBusMock m_bus;
    std::filesystem::path m_folder;
    std::string m_strMachineFile;
    std::string m_strApp;
    std::unique_ptr<CLogindConsoleUser> m_pConsole;
    std::unique_ptr<CConsoleRelay> m_pRelay;
    std::unique_ptr<CLogindStartGate> m_pGate;
    std::chrono::milliseconds m_polkitTimeout = 10s;
    // Called after each message the service handled, in the same turn.
    std::function<void(const COrluneIPCMessage& request)> m_afterHandle;
    // Called with the process of each message the service accepted.
    std::function<void(pid_t nPid)> m_onHeard;
    CRestartPacing::CSettings m_pacing;
    std::chrono::milliseconds m_silenceGrace = 60s;
    std::unique_ptr<AppTracker> m_pTracker;
    std::unique_ptr<UserHandler> m_pUsers;
    std::shared_ptr<COrlunePolkitAuthority> m_pAuthority;
    std::unique_ptr<CStudentDaemonService> m_pService;
    std::mutex m_traceLock;
    std::vector<std::string> m_trace;
};

// What a pupil at the console can run under the application's path name:
// in a user and mount namespace of their own, a tmpfs over the application's
// folder holding another program under its name; that program deleted after
// its start (as a replaced application reads); the installed file itself.
const CStandIn kStandIns[] = {
    {"another program under the application's name",
     "mount -t tmpfs tmpfs \"$1\" && cp /bin/sleep \"$1/orlune-student\" && exec \"$1/orlune-student\" 600", false},
    {"another program under the application's name, deleted after its start",
     "mount -t tmpfs tmpfs \"$1\" && cp /bin/sleep \"$1/orlune-student\" && exec 3<\"$1/orlune-student\" && "
     "rm \"$1/orlune-student\" && exec /proc/self/fd/3 600",
     true},
    {"the installed file, in a mount namespace of its own", "exec \"$2\" idle", false},
};

struct CTypeCase {
    std::optional<int> nType;
    bool bStartsWhenAbsent;
    bool bRestartsAfterExit;
};
const CTypeCase kTypeCases[] = {
    {0, true, true}, {1, true, false}, {2, false, false}, {7, false, false}, {std::nullopt, true, true},
};

std::string TypeName(const CTypeCase& testCase) {
    return testCase.nType ? std::to_string(*testCase.nType) : std::string("no file");
}

TEST_F(DaemonTest, StartupTypeDecidesTheStartWhenTheApplicationIsAbsent) {
    Login(kA);
    for (const auto& testCase : kTypeCases) {
        SCOPED_TRACE("startup type " + TypeName(testCase));
        if (testCase.nType) {
            WriteStartupType(testCase.nType);
        } else {
            std::filesystem::remove(m_strMachineFile);
        }
        ClearTrace();
        StartDaemon();
        if (testCase.bStartsWhenAbsent) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(); }));
            EXPECT_EQ(Copies(kA).size(), 1u);
        } else {
            // The decision is taken at once, on the tracker's first look.
            EXPECT_TRUE(Traced("preference is 2"));
            EXPECT_TRUE(Copies(kA).empty());
            EXPECT_FALSE(Watching());
        }
        StopDaemon();
        KillAllCopies();
    }
}

// A start that never shows up as the application (here the launcher runs
// something else; in a session without a display the application ends
// before the first look) is given up after the polls, and the tracker
// decides, and starts, again: at once the first time, then after pauses
// that double up to the cap, as for copies that end at once.
TEST_F(DaemonTest, AStartThatNeverAppearsIsDecidedAgainAfterGrowingPauses) {
    AppManager::SetLaunchCommand({"/bin/true"});
    WriteStartupType(0);
    m_pacing = {10min, 300ms, 1200ms};
    Login(kA);
    StartDaemon(20ms);
    const std::chrono::milliseconds pauses[] = {300ms, 600ms, 1200ms, 1200ms};
    for (std::size_t i = 0; i < std::size(pauses); ++i) {
        const std::string strPause = "no copy of the application appeared after its start " + std::to_string(i + 2) +
                                     " times in a row; deciding again in " + std::to_string(pauses[i].count()) + " ms";
        EXPECT_TRUE(RunMainLoopUntil([&] { return Traced(strPause); }, 60s)) << strPause;
    }
    // Once at once, then once after each pause.
    EXPECT_EQ(TraceCount("preference is 0"), std::size(pauses) + 1);
    EXPECT_EQ(TracedStarting("no copy of the application appeared after its start 1 "), 0u);
    EXPECT_TRUE(Copies(kA).empty());
    EXPECT_FALSE(Watching());
}

TEST_F(DaemonTest, StartupTypeDecidesTheRestartWhenARunningApplicationEnds) {
    Login(kA);
    for (const auto& testCase : kTypeCases) {
        SCOPED_TRACE("startup type " + TypeName(testCase));
        if (testCase.nType) {
            WriteStartupType(testCase.nType);
        } else {
            std::filesystem::remove(m_strMachineFile);
        }
        CChildProcess running;
        ASSERT_TRUE(running.Start({m_strApp, "idle"}, kA.nUid));
        ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
        ClearTrace();
        StartDaemon();
        // Watched whatever the type.
        const pid_t nRunning = running.GetPid();
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_pTracker->GetTrackingPid() == nRunning; }));
        running.Kill();
        ASSERT_TRUE(
            RunMainLoopUntil([&] { return Traced("terminated process with pid: " + std::to_string(nRunning)); }));
        if (testCase.bRestartsAfterExit) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return Watching({nRunning}); }));
            EXPECT_EQ(Copies(kA).size(), 1u);
        } else {
            EXPECT_TRUE(Traced(testCase.nType == 1 ? "preference is 1" : "preference is 2"));
            EXPECT_TRUE(Copies(kA).empty());
            EXPECT_FALSE(Watching());
        }
        StopDaemon();
        KillAllCopies();
    }
}

// A copy that ends soon after every start (no display to open, a crash in
// start-up) is started again at once the first time, then after pauses that
// double up to the cap: in the trace, and in the time from an end to the
// next decision.
TEST_F(DaemonTest, ACopyThatKeepsEndingAtOnceIsStartedAfterGrowingPauses) {
    WriteStartupType(0);
    // Every end here comes far within the steady life, however loaded the machine.
    m_pacing = {10min, 300ms, 1200ms};
    Login(kA);
    StartDaemon();
    const std::chrono::milliseconds pauses[] = {0ms, 300ms, 600ms, 1200ms, 1200ms};
    std::vector<pid_t> ended;
    for (std::size_t i = 0; i < std::size(pauses); ++i) {
        SCOPED_TRACE("end " + std::to_string(i + 1));
        ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(ended); }));
        const pid_t nPid = m_pTracker->GetTrackingPid();
        ended.push_back(nPid);
        ClearTrace();
        const auto killed = std::chrono::steady_clock::now();
        ::kill(nPid, SIGKILL);
        ASSERT_TRUE(RunMainLoopUntil([&] { return Traced("terminated process with pid: " + std::to_string(nPid)); }));
        const std::string strPause = "the application ended soon after its start " + std::to_string(i + 1) +
                                     " times in a row; deciding again in " + std::to_string(pauses[i].count()) + " ms";
        EXPECT_EQ(Traced(strPause), pauses[i] != 0ms);
        ASSERT_TRUE(RunMainLoopUntil([&] { return Traced("tracking app"); }));
        EXPECT_GE(std::chrono::steady_clock::now() - killed, pauses[i]);
    }
}

// The display server starts inside the session and the display manager
// names its display to logind only then: the copies started before end at
// once and the tracker pauses, for an hour here. The display's arrival ends
// the wait and starts the application at once (where the type starts it at
// login); copies that still end at once are paced as before.
TEST_F(DaemonTest, ASessionDisplayNamedAfterTheLoginStartsTheApplicationAtOnce) {
    const struct {
        int nType;
        int nEndsBefore;  // copies that end at once before the display comes
        bool bRunsAtDisplay;
        bool bStarts;
    } kCases[] = {{0, 2, false, true}, {1, 1, false, true}, {1, 0, true, true}, {2, 0, false, false}};
    const std::string strPaused =
        "the application ended soon after its start 2 times in a row; deciding again in 3600000 ms";
    m_pacing = {10min, 1h, 1h};
    Login(kA);
    for (const auto& testCase : kCases) {
        SCOPED_TRACE("startup type " + std::to_string(testCase.nType) + ", " + std::to_string(testCase.nEndsBefore) +
                     " ends before");
        WriteStartupType(testCase.nType);
        SetDisplay(kA, "");
        std::vector<pid_t> ended;
        const auto endCopies = [&](int nCount) {
            for (int n = 0; n < nCount; ++n) {
                ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(ended); }));
                ended.push_back(m_pTracker->GetTrackingPid());
                ClearTrace();
                ::kill(ended.back(), SIGKILL);
            }
        };
        StartDaemon();
        // Type 0: the first copy is started again at once, the second's end
        // starts the pause; type 1: the login's start is spent.
        endCopies(testCase.nEndsBefore);
        if (testCase.nType == 0) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return Traced(strPaused); }));
        } else if (testCase.nType == 1 && testCase.nEndsBefore > 0) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return Traced("preference is 1"); }));
        }
        if (testCase.bRunsAtDisplay) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(); }));
        } else {
            EXPECT_FALSE(Watching());
        }
        ClearTrace();
        SetDisplay(kA, ":5");
        if (testCase.bRunsAtDisplay) {
            // The copy found without a display ends soon after all.
            ASSERT_TRUE(RunMainLoopUntil([&] { return Traced("the session of user daemon has display :5 now"); }));
            endCopies(1);
        }
        if (testCase.bStarts) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(ended); }));
            EXPECT_EQ(Copies(kA).size(), 1u);
        } else {
            ASSERT_TRUE(RunMainLoopUntil([&] { return Traced("preference is 2"); }));
            EXPECT_TRUE(Copies(kA).empty());
        }
        if (!testCase.bRunsAtDisplay) {
            EXPECT_TRUE(Traced("the session of user daemon has display :5 now"));
        }
        if (testCase.nType == 0) {
            // Copies that end at once with a display are paced as before.
            endCopies(2);
            ASSERT_TRUE(RunMainLoopUntil([&] { return Traced(strPaused); }));
            EXPECT_FALSE(Watching());
        }
        StopDaemon();
        KillAllCopies();
    }
}

// The application's unit under a user service manager of the test's own, as
// the package ships it: without a display its program exits 2 and the unit
// tries again by itself until its limit of starts refuses it, and the
// daemon's next start is refused too. The display's arrival starts it
// afresh: the start is not refused for the starts spent without a display,
// and the copy runs within that decision's polls. The limit's window is an
// hour here, so that it is still spent when the display comes.
TEST_F(DaemonTest, TheStartAtTheDisplaysArrivalIsNotRefusedForTheStartsSpentWithoutOne) {
    orlune::test::COrluneSystemdUserManager manager;
    if (!manager.Start(m_folder / "manager")) {
        GTEST_SKIP() << manager.Why();
    }
    // The display has reached the user's service manager once this file is there.
    const std::filesystem::path display = m_folder / "display";
    const std::filesystem::path runs = m_folder / "runs";
    ASSERT_TRUE(manager.InstallUnit(
        std::filesystem::path(ORLUNE_DAEMON_DATA) / "orlune-student.service",
        {{"ExecStart=/usr/bin/orlune-student", "ExecStart=/bin/sh -c \"echo run >> " + runs.string() + "; test -e " +
                                                   display.string() + " || exit 2; exec " + m_strApp + " launch " +
                                                   kA.pszName + " " + m_folder.string() + "\""},
         {"StartLimitIntervalSec=10", "StartLimitIntervalSec=3600"}}));
    const std::string strRuntime = "XDG_RUNTIME_DIR=" + (m_folder / "manager" / "xdg-runtime").string();
    AppManager::SetLaunchCommand(
        {"/usr/bin/env", strRuntime, "/usr/bin/systemctl", "--user", "start", "orlune-student.service"});
    AppManager::SetResetCommand(
        {"/usr/bin/env", strRuntime, "/usr/bin/systemctl", "--user", "reset-failed", "orlune-student.service"});
    const auto countRuns = [&] {
        std::ifstream file(runs);
        std::size_t nRuns = 0;
        for (std::string strLine; std::getline(file, strLine);) {
            ++nRuns;
        }
        return nRuns;
    };
    WriteStartupType(0);
    m_pacing = {10min, 1h, 1h};
    Login(kA);
    SetDisplay(kA, "");
    StartDaemon();
    // The first start: four runs, then the unit's limit. The second (no copy
    // appeared) is refused by that limit, and the daemon pauses.
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            return Traced(
                "no copy of the application appeared after its start 2 times in a row; deciding again in 3600000 ms");
        },
        120s));
    EXPECT_EQ(manager.Property("orlune-student.service", "ActiveState"), "failed");
    EXPECT_EQ(countRuns(), 4u);
    EXPECT_TRUE(Copies(kA).empty());

    ClearTrace();
    std::ofstream(display).put('\n');
    const auto given = std::chrono::steady_clock::now();
    SetDisplay(kA, ":5");
    ASSERT_TRUE(RunMainLoopUntil(
        [&] { return Watching() || TracedStarting("no copy of the application appeared after its start") > 0; }, 120s));
    EXPECT_TRUE(Watching()) << "the start at the display was refused";
    EXPECT_EQ(TracedStarting("no copy of the application appeared after its start"), 0u);
    EXPECT_EQ(Copies(kA).size(), 1u);
    EXPECT_EQ(countRuns(), 5u);
    EXPECT_EQ(manager.Property("orlune-student.service", "ActiveState"), "active");
    std::printf(
        "the application ran %lld ms after the session's display came\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - given).count()));
    StopDaemon();
    EXPECT_EQ(manager.Systemctl({"stop", "orlune-student.service"}), 0);
}

TEST_F(DaemonTest, SwitchingUsersEndsTheFirstsCopyAndResumesItOnReturn) {
    WriteStartupType(2);
    CChildProcess running;
    ASSERT_TRUE(running.Start({m_strApp, "idle"}, kA.nUid));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
    Login(kA);
    StartDaemon();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pTracker->GetTrackingPid() == running.GetPid(); }));
    WriteStartupType(0);  // B's login starts B's copy; A's return must not start two
    Login(kB);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).empty(); }));
    EXPECT_EQ(running.Wait(), 128 + SIGTERM);  // asked to end, not killed
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kB).size() == 1 && Watching(); }));
    const pid_t nB = Copies(kB).front();
    Activate(kA);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kB).empty(); }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1 && Watching({nB}); }));
    EXPECT_TRUE(Traced("User daemon was logged in before"));
    EXPECT_TRUE(Traced("Resuming app for user: daemon"));
    // Still one copy once the decision has settled (a second start would show within the polls).
    ClearTrace();
    ASSERT_EQ(Ask(kA, "reloadPreferences", ""), std::optional<std::string>(""));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Traced("tracking app") && Watching(); }));
    EXPECT_EQ(Copies(kA).size(), 1u);
}

// A package upgrade renames a new file over the application's path while a
// copy runs the old one, then restarts the daemon: whatever the startup type,
// the new daemon ends that copy once and starts the installed program, whose
// questions and power commands it then answers; nothing is started again.
TEST_F(DaemonTest, ACopyOfAReplacedProgramIsEndedAndTheInstalledOneStartedOnce) {
    Login(kA);
    for (const int nType : {0, 1, 2}) {
        SCOPED_TRACE("startup type " + std::to_string(nType));
        WriteStartupType(nType);
        CChildProcess running;
        ASSERT_TRUE(running.Start({m_strApp, "idle"}, kA.nUid));
        ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
        ASSERT_NO_FATAL_FAILURE(ReplaceInstalledProgram());
        ASSERT_TRUE(Copies(kA).empty());
        ASSERT_EQ(ProcessHandler::GetPidsOfReplaced(m_strApp, kA.nUid), std::vector<pid_t>{running.GetPid()});
        ClearTrace();
        StartDaemon();
        ASSERT_TRUE(RunMainLoopUntil([&] { return ProcessHandler::GetPidsOfReplaced(m_strApp, kA.nUid).empty(); }));
        EXPECT_EQ(running.Wait(), 128 + SIGTERM);
        ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1 && Watching({running.GetPid()}); }));
        EXPECT_EQ(TraceCount("Restarting app after its program was replaced for user: daemon"), 1u);
        EXPECT_EQ(TraceCount("pid is 0 for user daemon"), 1u);
        // Answered; the asking program is a second copy beside the started one.
        EXPECT_EQ(Ask(kA, "isAppRunning", "isAppRunning"), std::optional<std::string>("1"));
        const std::size_t nCalls = PowerCalls().size();
        EXPECT_EQ(Ask(kA, "control", "2"), std::optional<std::string>(""));
        ASSERT_TRUE(RunMainLoopUntil([&] { return PowerCalls().size() == nCalls + 1; }));
        EXPECT_EQ(PowerCalls().back(), "TerminateSession");
        EXPECT_EQ(Copies(kA).size(), 1u);
        StopDaemon();
        KillAllCopies();
    }
}

// A look-alike under the application's path name is not the application,
// nor a copy of its replaced program, however its link reads; the installed
// file run as usual is.
TEST_F(DaemonTest, ALookAlikeInAMountNamespaceOfItsOwnIsNotTheApplication) {
    CChildProcess real;
    ASSERT_TRUE(real.Start({m_strApp, "idle"}, kA.nUid));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA) == std::vector<pid_t>{real.GetPid()}; }));
    EXPECT_TRUE(ProcessHandler::RunsExecutable(real.GetPid(), m_strApp));
    for (const auto& kind : kStandIns) {
        SCOPED_TRACE(kind.pszName);
        CChildProcess standIn;
        if (!StartStandIn(standIn, kind, kA)) {
            GTEST_SKIP() << "no user and mount namespace for the test user here";
        }
        const pid_t nPid = standIn.GetPid();
        EXPECT_FALSE(ProcessHandler::RunsExecutable(nPid, m_strApp));
        EXPECT_EQ(Copies(kA), std::vector<pid_t>{real.GetPid()});
        EXPECT_EQ(ProcessHandler::GetPidsOfReplaced(m_strApp, kA.nUid), std::vector<pid_t>{});
        EXPECT_EQ(ProcessHandler::GetPidsOf(m_strApp), std::vector<pid_t>{real.GetPid()});
    }
}

// With startup type 0 and a look-alike running, the application is started
// and watched; the look-alike is neither watched nor ended as a copy of a
// replaced program.
TEST_F(DaemonTest, ALookAlikeDoesNotKeepTheApplicationFromStarting) {
    WriteStartupType(0);
    Login(kA);
    for (const auto& kind : kStandIns) {
        SCOPED_TRACE(kind.pszName);
        CChildProcess standIn;
        if (!StartStandIn(standIn, kind, kA)) {
            GTEST_SKIP() << "no user and mount namespace for the test user here";
        }
        const pid_t nStandIn = standIn.GetPid();
        ClearTrace();
        StartDaemon();
        ASSERT_TRUE(RunMainLoopUntil([&] { return Watching({nStandIn}); }));
        EXPECT_TRUE(ProcessHandler::RunsExecutable(m_pTracker->GetTrackingPid(), m_strApp));
        EXPECT_EQ(TraceCount("Restarting app after its program was replaced for user: daemon"), 0u);
        EXPECT_EQ(standIn.Wait(0ms), std::nullopt) << "the look-alike was ended";
        StopDaemon();
        KillAllCopies();
    }
}

// A copy of a replaced program is ended; when no start of the installed one
// ever shows up (here the launcher runs something else), the start is tried
// three times and then the startup type decides, which starts nothing.
TEST_F(DaemonTest, AReplacedProgramsRestartIsTriedThreeTimesAtMost) {
    WriteStartupType(2);
    Login(kA);
    CChildProcess running;
    ASSERT_TRUE(running.Start({m_strApp, "idle"}, kA.nUid));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
    ASSERT_NO_FATAL_FAILURE(ReplaceInstalledProgram());
    AppManager::SetLaunchCommand({"/bin/true"});
    StartDaemon(20ms);
    EXPECT_EQ(running.Wait(), 128 + SIGTERM);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Traced("preference is 2"); }, 60s))
        << TraceCount("Restarting app after its program was replaced for user: daemon") << " restarts";
    EXPECT_EQ(TraceCount("Restarting app after its program was replaced for user: daemon"), 3u);
    EXPECT_EQ(orlune::limits::kReplacedRestarts, 3u);
    EXPECT_TRUE(Copies(kA).empty());
    EXPECT_FALSE(Watching());
}

// Copies of the application's file that serve nobody: one stuck before its
// main loop, one in a PID namespace of its own (a pupil's "unshare"), and a
// copy the daemon started that the pupil then stopped (SIGSTOP). With
// startup type 0 each is ended once it has been silent for the grace, and a
// copy that speaks as the application does takes its place and is kept.
TEST_F(DaemonTest, ASilentCopyIsEndedAfterTheGraceAndOneThatSpeaksTakesItsPlace) {
    m_silenceGrace = 2s;
    AppManager::SetKillGrace(500ms);
    // Started copies speak ten times a second.
    AppManager::SetLaunchCommand({m_strApp, "launch", "{user}", m_folder.string(), "100"});
    WriteStartupType(0);
    Login(kA);
    const struct {
        const char* pszName;
        std::vector<std::string> command;  // empty: the daemon's own copy, then stopped
    } kSilent[] = {
        {"a copy that never reaches its main loop", {m_strApp, "idle"}},
        {"a copy in a PID namespace of its own", {"/usr/bin/unshare", "-Urpf", m_strApp, "idle"}},
        {"the started copy, stopped", {}},
    };
    for (const auto& kind : kSilent) {
        SCOPED_TRACE(kind.pszName);
        CChildProcess silent;
        if (!kind.command.empty()) {
            ASSERT_TRUE(silent.Start(kind.command, kA.nUid));
            if (!RunMainLoopUntil([&] { return Copies(kA).size() == 1 || silent.Wait(0ms).has_value(); }) ||
                Copies(kA).empty()) {
                GTEST_SKIP() << "no user and PID namespace for the test user here";
            }
        }
        ClearTrace();
        StartDaemon();
        ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(); }));
        const pid_t nSilent = m_pTracker->GetTrackingPid();
        if (kind.command.empty()) {
            // Heard from first: the stop, not the start, makes it silent.
            std::size_t nHeard = 0;
            m_afterHandle = [&](const COrluneIPCMessage&) { ++nHeard; };
            ASSERT_TRUE(RunMainLoopUntil([&] { return nHeard >= 3; }));
            m_afterHandle = nullptr;
            ASSERT_EQ(::kill(nSilent, SIGSTOP), 0);
        }
        const auto silentSince = std::chrono::steady_clock::now();
        const std::string strEnded = "terminated process with pid: " + std::to_string(nSilent);
        ASSERT_TRUE(RunMainLoopUntil([&] { return Traced(strEnded); }, 60s));
        EXPECT_GE(std::chrono::steady_clock::now() - silentSince, m_silenceGrace);
        EXPECT_EQ(TracedStarting("no word from pid " + std::to_string(nSilent) + " for user daemon in "), 1u);
        ASSERT_TRUE(RunMainLoopUntil([&] { return Watching({nSilent}) && Copies(kA).size() == 1; }));
        if (&kind == &kSilent[0]) {
            // Kept over twice the grace while it speaks (an absence is shown
            // only by time passing; once is enough).
            const pid_t nSpeaking = m_pTracker->GetTrackingPid();
            const auto keptFrom = std::chrono::steady_clock::now();
            RunMainLoopUntil([&] { return std::chrono::steady_clock::now() - keptFrom > 2 * m_silenceGrace; }, 30s);
            EXPECT_EQ(m_pTracker->GetTrackingPid(), nSpeaking);
            EXPECT_EQ(Copies(kA), std::vector<pid_t>{nSpeaking});
        }
        StopDaemon();
        KillAllCopies();
    }
}

// The package's removal ends the copies the daemon would take for the
// application (the installed file, and a file an upgrade replaced), of every
// user, and leaves alone the same file run in another mount namespace (a
// container or chroot of the same host), however its link reads.
TEST_F(DaemonTest, TheRemovalsEndCommandEndsTheCopiesOfThisSystemOnly) {
    CChildProcess replaced;
    ASSERT_TRUE(replaced.Start({m_strApp, "idle"}, kB.nUid));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kB).size() == 1; }));
    ASSERT_NO_FATAL_FAILURE(ReplaceInstalledProgram());
    CChildProcess installed;
    ASSERT_TRUE(installed.Start({m_strApp, "idle"}, kA.nUid));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
    CChildProcess elsewhere;
    if (!StartStandIn(elsewhere, kStandIns[2], kA)) {
        GTEST_SKIP() << "no user and mount namespace for the test user here";
    }
    CChildProcess removal;
    ASSERT_TRUE(removal.Start({ORLUNE_STUDENT_DAEMON, "--run-dir=" + m_folder.string(), "--student-app=" + m_strApp,
                               "--end-applications=20000"}));
    std::vector<std::string> lines;
    while (const auto line = removal.ReadLine(60s)) {
        lines.push_back(*line);
    }
    EXPECT_EQ(removal.Wait(), 0);
    EXPECT_EQ(installed.Wait(0ms), 128 + SIGTERM);
    EXPECT_EQ(replaced.Wait(0ms), 128 + SIGTERM);
    EXPECT_EQ(elsewhere.Wait(0ms), std::nullopt) << "another system's copy was ended";
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(m_folder / orlune::kStudentRemovalMark));
}

// Where the user may end the application anyway (startup types 1 and 2), a
// silent copy is watched and left alone.
TEST_F(DaemonTest, ASilentCopyIsLeftAloneWithTheOtherStartupTypes) {
    m_silenceGrace = 1s;
    Login(kA);
    for (const int nType : {1, 2}) {
        SCOPED_TRACE("startup type " + std::to_string(nType));
        WriteStartupType(nType);
        CChildProcess silent;
        ASSERT_TRUE(silent.Start({m_strApp, "idle"}, kA.nUid));
        ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
        ClearTrace();
        StartDaemon();
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_pTracker->GetTrackingPid() == silent.GetPid(); }));
        const auto watchedFrom = std::chrono::steady_clock::now();
        RunMainLoopUntil([&] { return std::chrono::steady_clock::now() - watchedFrom > 2 * m_silenceGrace; }, 30s);
        EXPECT_EQ(silent.Wait(0ms), std::nullopt) << "the silent copy was ended";
        EXPECT_EQ(m_pTracker->GetTrackingPid(), silent.GetPid());
        StopDaemon();
        KillAllCopies();
    }
}

TEST_F(DaemonTest, ReloadAfterTypeTwoBecameZeroStartsTheApplication) {
    WriteStartupType(2);
    Login(kA);
    StartDaemon();
    EXPECT_TRUE(Copies(kA).empty());
    WriteStartupType(0);
    EXPECT_EQ(Ask(kA, "reloadPreferences", ""), std::optional<std::string>(""));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
}

TEST_F(DaemonTest, GreeterAtTheConsoleStartsNothing) {
    WriteStartupType(0);
    Login(kA, "greeter");
    StartDaemon();
    EXPECT_TRUE(Traced("GOT USER(initial): "));
    EXPECT_FALSE(Traced("tracking app"));
    EXPECT_TRUE(Copies(kA).empty());
}

// Debian 12's default desktop session is Wayland, where the application
// cannot run: the journal says so once per session, in plain words.
TEST_F(DaemonTest, AWaylandSessionStartsNothingAndTheJournalSaysOnlyX11IsServed) {
    WriteStartupType(0);
    Login(kA, "user", "wayland");
    StartDaemon();
    const std::string strLine = std::string("The session ") + kA.pszSession + " of " + kA.pszName +
                                " at the console of seat0 is of type wayland: only X11 sessions are served, so the "
                                "student application is not started in it. Students log in to an X11 session (for "
                                "example \"GNOME on Xorg\").";
    EXPECT_TRUE(Traced(strLine));
    EXPECT_FALSE(Traced("tracking app"));
    // Reading logind again says nothing new.
    ASSERT_FALSE(m_pConsole->Read().has_value());
    EXPECT_EQ(TraceCount(strLine), 1u);
    EXPECT_TRUE(Copies(kA).empty());
    // The same user in an X11 session is served.
    Login(kA);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
    EXPECT_EQ(TraceCount(strLine), 1u);
}

TEST_F(DaemonTest, LogoutClearsTheOncePerLoginRecord) {
    WriteStartupType(1);
    Login(kA);
    StartDaemon();
    ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(); }));
    const pid_t nFirst = m_pTracker->GetTrackingPid();
    ClearTrace();  // the first decision traced "preference is 1" too
    ::kill(nFirst, SIGKILL);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Traced("preference is 1"); }));
    EXPECT_TRUE(Traced("terminated process with pid: " + std::to_string(nFirst)));
    EXPECT_TRUE(RunMainLoopUntil([&] { return Copies(kA).empty(); }));
    EXPECT_FALSE(Watching());
    Logout();
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_pUsers->GetCurrentUser().has_value(); }));
    Activate(kA);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Watching({nFirst}); }));
    EXPECT_EQ(Copies(kA).size(), 1u);
}

TEST_F(DaemonTest, ServiceAnswersOnlyTheConsoleUsersStudentApplication) {
    WriteStartupType(2);
    Login(kA);
    StartDaemon();
    // The asking copy alone, then with a second copy of A, and B's copy never counts.
    EXPECT_EQ(Ask(kA, "isAppRunning", "isAppRunning"), std::optional<std::string>("0"));
    CChildProcess otherUsers;
    ASSERT_TRUE(otherUsers.Start({m_strApp, "idle"}, kB.nUid));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kB).size() == 1; }));
    EXPECT_EQ(Ask(kA, "isAppRunning", ""), std::optional<std::string>("0"));
    CChildProcess second;
    ASSERT_TRUE(second.Start({m_strApp, "idle"}, kA.nUid));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Copies(kA).size() == 1; }));
    EXPECT_EQ(Ask(kA, "isAppRunning", ""), std::optional<std::string>("1"));
    // Both keys: answered as "isAppRunning" only (no power call follows).
    EXPECT_EQ(Ask(kA, "isAppRunning", "", nullptr, 5000, {"control", "1"}), std::optional<std::string>("1"));

    // Not the console user, or not the student application: no reply.
    EXPECT_EQ(Ask(kB, "isAppRunning", "", nullptr, 500), std::nullopt);
    const std::string strOther = CopyOfThePeer("other-program");
    EXPECT_EQ(Ask(kA, "isAppRunning", "", strOther.c_str(), 500), std::nullopt);
    EXPECT_EQ(Ask(kA, "unknownKey", "", nullptr, 500), std::nullopt);
    // A marker command that is allowed comes first and alone.
    AllowPolkit({"org.freedesktop.login1.reboot"});
    EXPECT_EQ(Ask(kA, "control", "1"), std::optional<std::string>(""));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !PowerCalls().empty(); }));
    EXPECT_EQ(PowerCalls(), std::vector<std::string>{"Reboot"});
}

TEST_F(DaemonTest, ControlReachesLogindAfterTheReplyAndGarbageCallsNothing) {
    WriteStartupType(2);
    Login(kA);
    StartDaemon();
    AllowPolkit({"org.freedesktop.login1.power-off", "org.freedesktop.login1.reboot"});
    for (const char* pszValue : {"x", "", "3", "01"}) {
        EXPECT_EQ(Ask(kA, "control", pszValue), std::optional<std::string>("")) << pszValue;
    }
    const struct {
        const char* pszValue;
        const char* pszCall;
    } kCases[] = {{"0", "PowerOff"}, {"1", "Reboot"}, {"2", "TerminateSession"}};
    std::vector<std::string> expected;
    for (const auto& testCase : kCases) {
        EXPECT_EQ(Ask(kA, "control", testCase.pszValue), std::optional<std::string>(""));
        expected.push_back(testCase.pszCall);
        ASSERT_TRUE(RunMainLoopUntil([&] { return PowerCalls().size() == expected.size(); })) << testCase.pszValue;
        EXPECT_EQ(PowerCalls(), expected);
    }
}

// The console user's application can send control values at will: those
// refused write a few lines (five at most), not one a request.
TEST_F(DaemonTest, RefusedControlValuesOneAfterAnotherWriteAFewLines) {
    WriteStartupType(2);
    Login(kA);
    StartDaemon();
    GetOrluneLogger()->StopFileLogging();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    for (int n = 0; n < 7; ++n) {
        EXPECT_EQ(Ask(kA, "control", "9"), std::optional<std::string>("")) << n;
    }
    const std::size_t lines = capture.CountContaining("WARNING", "control value refused");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 5u);
    EXPECT_TRUE(PowerCalls().empty());
}

// Another user's connections, each trickling in a frame, would fill the
// service; the console user's application is answered all the same.
TEST_F(DaemonTest, AnotherUsersSlowConnectionsDoNotKeepTheConsoleUserWaiting) {
    WriteStartupType(2);
    Login(kA);
    StartDaemon();
    CChildProcess slow;
    ASSERT_TRUE(slow.Start({m_strApp, "slow", m_folder.string(), orlune::kStudentDaemonService, "64", "1000"}, 65534));
    std::optional<std::string> line;
    ASSERT_TRUE(RunMainLoopUntil([&] { return (line = slow.ReadLine(5ms)).has_value(); }));
    ASSERT_EQ(*line, "ready");
    EXPECT_EQ(Ask(kA, "isAppRunning", "", nullptr, 5000), std::optional<std::string>("0"));
}

// A process that connected, then became the student application with the
// connection still open, while a child of its own writes on it: what it asks
// for is what polkit gives the console user, no more.
TEST_F(DaemonTest, RestartIsPassedOnOnlyWhenPolkitGivesItToTheAskingUser) {
    WriteStartupType(2);
    Login(kB);
    Login(kA);  // active again; B keeps a session
    StartDaemon();
    const struct {
        const char* pszName;
        std::vector<const char*> allowed;
        bool bRestarts;
    } kCases[] = {
        {"polkit says no", {}, false},
        {"only the plain action, another user has a session", {"org.freedesktop.login1.reboot"}, false},
        {"the action for other users' sessions", {"org.freedesktop.login1.reboot-multiple-sessions"}, true},
    };
    const std::string strConnecting = CopyOfThePeer("connecting-program");
    std::size_t nChecks = 0;
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        AllowPolkit(testCase.allowed);
        CChildProcess peer;
        ASSERT_TRUE(peer.Start(
            {strConnecting, "execafter", m_folder.string(), orlune::kStudentDaemonService, "control", "1", m_strApp},
            kA.nUid));
        std::optional<std::string> line;
        ASSERT_TRUE(RunMainLoopUntil([&] { return (line = peer.ReadLine(5ms)).has_value(); }, 30s));
        EXPECT_EQ(*line, "reply ");
        // The question polkit was asked names the process that connected.
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_bus.PolkitChecks().size() == nChecks + 1; }));
        const auto check = m_bus.PolkitChecks().back();
        nChecks = m_bus.PolkitChecks().size();
        EXPECT_EQ(check.strAction, "org.freedesktop.login1.reboot-multiple-sessions");
        EXPECT_EQ(check.nPid, static_cast<std::uint32_t>(peer.GetPid()));
        EXPECT_EQ(check.nUid, static_cast<std::int32_t>(kA.nUid));
        EXPECT_EQ(check.nFlags, 0u);  // nobody is asked to authenticate
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_pAuthority->GetOpenCount() == 0; }));
        if (testCase.bRestarts) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return !PowerCalls().empty(); }));
        }
        EXPECT_EQ(PowerCalls(), testCase.bRestarts ? std::vector<std::string>{"Reboot"} : std::vector<std::string>{});
    }
}

// A question polkit leaves open (an authentication nobody answers) is a no
// once the time-out runs out: nothing is passed on.
TEST_F(DaemonTest, ARestartPolkitNeverAnswersIsNotPassedOn) {
    WriteStartupType(2);
    Login(kA);
    m_polkitTimeout = 1s;
    StartDaemon();
    AllowPolkit({"org.freedesktop.login1.reboot"});
    ASSERT_TRUE(m_bus.Call(kPolkit, kPolkitPath, kMock, "HangForUids", "ai", 1, static_cast<std::int32_t>(kA.nUid)));
    EXPECT_EQ(Ask(kA, "control", "1"), std::optional<std::string>(""));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_bus.PolkitChecks().size() == 1; }, 30s));
    EXPECT_EQ(m_bus.PolkitChecks().back().strAction, "org.freedesktop.login1.reboot");
    // The answer is handed on in the turn that closes the question.
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pAuthority->GetOpenCount() == 0; }, 30s));
    EXPECT_EQ(PowerCalls(), std::vector<std::string>{});
}

// Another user's session and another user's block inhibitor each ask for an
// action of their own: a restart is passed on only when polkit gives both.
TEST_F(DaemonTest, RestartPastAnotherUsersInhibitorNeedsEveryActionLogindWouldAskFor) {
    WriteStartupType(2);
    Login(kB);
    Login(kA);  // active again; B keeps a session
    const orlune::ipc::CUniqueFd inhibitor = HoldShutdownInhibitor();
    ASSERT_TRUE(inhibitor.Valid());
    StartDaemon();
    const char* const kMultiple = "org.freedesktop.login1.reboot-multiple-sessions";
    const char* const kIgnoreInhibit = "org.freedesktop.login1.reboot-ignore-inhibit";
    const struct {
        const char* pszName;
        std::vector<const char*> allowed;
        std::size_t nChecks;
        bool bRestarts;
    } kCases[] = {
        {"other sessions only", {kMultiple}, 2, false},
        {"past the inhibitor only", {kIgnoreInhibit}, 1, false},
        {"both", {kMultiple, kIgnoreInhibit}, 2, true},
    };
    std::size_t nChecks = 0;
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        AllowPolkit(testCase.allowed);
        EXPECT_EQ(Ask(kA, "control", "1"), std::optional<std::string>(""));
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_bus.PolkitChecks().size() > nChecks; }, 30s));
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_pAuthority->GetOpenCount() == 0; }, 30s));
        if (testCase.bRestarts) {
            ASSERT_TRUE(RunMainLoopUntil([&] { return !PowerCalls().empty(); }));
        }
        EXPECT_EQ(PowerCalls(), testCase.bRestarts ? std::vector<std::string>{"Reboot"} : std::vector<std::string>{});
        // Asked in turn, the second only once the first was given.
        const auto checks = m_bus.PolkitChecks();
        ASSERT_EQ(checks.size(), nChecks + testCase.nChecks);
        EXPECT_EQ(checks[nChecks].strAction, kMultiple);
        if (testCase.nChecks == 2) {
            EXPECT_EQ(checks[nChecks + 1].strAction, kIgnoreInhibit);
        }
        nChecks = checks.size();
    }
}

// A log-off is passed on a turn of the main loop after the reply. A user
// who left the console in between ends no session: above all not the one
// of the user now at the console.
TEST_F(DaemonTest, LogOffIsDroppedForAUserWhoLeftTheConsoleBeforeItsTurn) {
    WriteStartupType(2);
    Login(kB);
    Login(kA);
    StartDaemon();
    bool bSwitched = false;
    bool bTurnPassed = false;
    m_afterHandle = [&](const COrluneIPCMessage& request) {
        if (!request.Has("control") || bSwitched) {
            return;
        }
        bSwitched = true;
        Activate(kB);
        m_pRelay->HandOverNow();
        // Queued behind the log-off's turn.
        orlune::COrluneMainQueue::Post([&] { bTurnPassed = true; });
    };
    EXPECT_EQ(Ask(kA, "control", "2"), std::optional<std::string>(""));
    ASSERT_TRUE(RunMainLoopUntil([&] { return bTurnPassed; }));
    ASSERT_TRUE(bSwitched);
    ASSERT_TRUE(m_pUsers->GetCurrentUser().has_value());
    EXPECT_EQ(m_pUsers->GetCurrentUser()->nUid, kB.nUid);
    EXPECT_EQ(PowerCalls(), std::vector<std::string>{});
}

// The application quits when the machine shuts down or the user's session
// closes; the daemon starts no new copy then, whatever the startup type. A
// shutdown that is called off brings the application back.
TEST_F(DaemonTest, NoCopyIsStartedWhileTheMachineShutsDownOrTheSessionCloses) {
    WriteStartupType(0);
    Login(kA);
    const char* const kSessionA = "org.freedesktop.login1.Session";
    const struct {
        const char* pszName;
        std::function<void()> begin;
        std::string strWhy;
        std::function<void()> end;
        bool bBackAfterEnd;
    } kCases[] = {
        {"shutdown",
         [&] {
             ASSERT_TRUE(m_bus.Call(kLogin1, "/org/freedesktop/login1", kMock, "UpdateProperties", "sa{sv}",
                                    "org.freedesktop.login1.Manager", 1, "PreparingForShutdown", "b", 1));
             ASSERT_TRUE(EmitPrepareForShutdown(true));
         },
         "the system is shutting down",
         [&] {
             ASSERT_TRUE(m_bus.Call(kLogin1, "/org/freedesktop/login1", kMock, "UpdateProperties", "sa{sv}",
                                    "org.freedesktop.login1.Manager", 1, "PreparingForShutdown", "b", 0));
             ASSERT_TRUE(EmitPrepareForShutdown(false));
         },
         true},
        {"the session closing",
         [&] {
             ASSERT_TRUE(m_bus.Call(kLogin1, SessionPath(kA.pszSession).c_str(), kMock, "UpdateProperties", "sa{sv}",
                                    kSessionA, 1, "State", "s", "closing"));
         },
         std::string("session ") + kA.pszSession + " is closing",
         [&] {
             ASSERT_TRUE(m_bus.Call(kLogin1, SessionPath(kA.pszSession).c_str(), kMock, "UpdateProperties", "sa{sv}",
                                    kSessionA, 1, "State", "s", "active"));
         },
         false},
    };
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        StartDaemon();
        ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(); }));
        const pid_t nRunning = m_pTracker->GetTrackingPid();
        ClearTrace();
        testCase.begin();
        // The application's own answer to logind's news.
        ::kill(nRunning, SIGTERM);
        const std::string strHeld = "not starting the app for user daemon: " + testCase.strWhy;
        ASSERT_TRUE(RunMainLoopUntil([&] { return Traced(strHeld); })) << "a new copy was started";
        EXPECT_TRUE(Traced("terminated process with pid: " + std::to_string(nRunning)));
        EXPECT_TRUE(Copies(kA).empty());
        EXPECT_FALSE(Watching());

        testCase.end();
        if (testCase.bBackAfterEnd) {
            EXPECT_TRUE(RunMainLoopUntil([&] { return Watching({nRunning}) && Copies(kA).size() == 1; }));
        }
        StopDaemon();
        KillAllCopies();
    }
}

// A logind whose PreparingForShutdown cannot be read (here: of another
// type) still stops the starts: its PrepareForShutdown(true) signal holds
// them until PrepareForShutdown(false), which reopens the gate.
TEST_F(DaemonTest, AShutdownWhosePropertyCannotBeReadIsTakenFromLogindsSignal) {
    Login(kA);
    ASSERT_TRUE(m_bus.Call(kLogin1, "/org/freedesktop/login1", kMock, "UpdateProperties", "sa{sv}",
                           "org.freedesktop.login1.Manager", 1, "PreparingForShutdown", "s", "unknown"));
    m_pGate = CLogindStartGate::Create();
    ASSERT_TRUE(m_pGate);
    int nReopened = 0;
    m_pGate->SetReopenedHandler([&] { ++nReopened; });
    const CConsoleUser user{kA.pszName, kA.nUid, kA.pszSession, ""};
    EXPECT_EQ(m_pGate->WhyNotNow(user), std::nullopt);

    ASSERT_TRUE(EmitPrepareForShutdown(true));
    EXPECT_TRUE(RunMainLoopUntil([&] {
        return m_pGate->WhyNotNow(user) == std::optional<std::string>("the system is shutting down");
    })) << "the signal was not taken for the unread property";

    ASSERT_TRUE(EmitPrepareForShutdown(false));
    ASSERT_TRUE(RunMainLoopUntil([&] { return nReopened > 0; }));
    EXPECT_EQ(m_pGate->WhyNotNow(user), std::nullopt);
}

// One process of another user connects and closes without pause: the
// console user's application is answered within its time-out and, killed,
// comes back as it would without the flood (at once, then within the polls).
TEST_F(DaemonTest, AConnectionFloodHoldsUpNeitherTheConsoleUsersAnswerNorTheRestartOfItsApplication) {
    WriteStartupType(0);
    Login(kA);
    StartDaemon();
    ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(); }));
    CChildProcess flooder;
    ASSERT_TRUE(flooder.Start({m_strApp, "flood", m_folder.string(), orlune::kStudentDaemonService}, 65534));
    ASSERT_EQ(flooder.ReadLine(), std::optional<std::string>("flooding"));
    orlune::test::CKillWatchdog watchdog(flooder.GetPid(), 45s);
    const auto asked = std::chrono::steady_clock::now();
    // The asking copy and the running one.
    EXPECT_EQ(Ask(kA, "isAppRunning", "", nullptr, 5000), std::optional<std::string>("1"));
    const auto answered = std::chrono::steady_clock::now();
    // The client's own start included.
    EXPECT_LT(answered - asked, 15s);
    const pid_t nPid = m_pTracker->GetTrackingPid();
    ::kill(nPid, SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunMainLoopUntil([&] { return Watching({nPid}); }, 120s));
    const auto back = std::chrono::steady_clock::now() - killed;
    // Far above the usual second or two on a loaded machine, far below a freeze.
    EXPECT_LT(back, 20s);
    EXPECT_FALSE(watchdog.Fired()) << "the loop stood still until the flooder was killed";
    const auto ms = [](auto duration) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    };
    std::printf("beside the flooder: answered in %lld ms, the application back in %lld ms\n", ms(answered - asked),
                ms(back));
}

// A pupil's own program holding more connections to the daemon than it has
// places, saying nothing and connecting again whenever one is closed: the
// copy the daemon starts after the running one ended still reaches it, is
// heard and kept.
TEST_F(DaemonTest, ThePupilsSilentConnectionsDoNotKeepTheRestartedApplicationAway) {
    m_silenceGrace = 3s;
    AppManager::SetKillGrace(500ms);
    // Started copies speak ten times a second.
    AppManager::SetLaunchCommand({m_strApp, "launch", "{user}", m_folder.string(), "100"});
    WriteStartupType(0);
    Login(kA);
    StartDaemon();
    ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(); }));
    const pid_t nFirst = m_pTracker->GetTrackingPid();
    CChildProcess holder;
    // Another program of the pupil's, not the application's file.
    ASSERT_TRUE(holder.Start({CopyOfThePeer("holder"), "hold", m_folder.string(), orlune::kStudentDaemonService, "70"},
                             kA.nUid));
    ASSERT_EQ(holder.ReadLine(), std::optional<std::string>("ready"));
    // The daemon keeps 64 places for the console user's connections.
    ASSERT_TRUE(RunMainLoopUntil([&] { return XPCManager::GetPeerCount(orlune::kStudentDaemonService) >= 64; }));

    std::map<pid_t, int> heard;
    m_onHeard = [&](pid_t nPid) { ++heard[nPid]; };
    ::kill(nFirst, SIGKILL);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Watching({nFirst}); }));
    const pid_t nSecond = m_pTracker->GetTrackingPid();
    // Ten times the grace's worth of words, and the copy is still the one watched.
    EXPECT_TRUE(RunMainLoopUntil([&] { return heard[nSecond] >= 30; }, 30s));
    EXPECT_EQ(m_pTracker->GetTrackingPid(), nSecond);
    EXPECT_EQ(TracedStarting("no word from pid "), 0u);
}

// The journal says which copy the daemon found for the user and that it
// watches it, and on what: once per copy found.
TEST_F(DaemonTest, TheJournalNamesTheCopyFoundAndItsWatch) {
    GetOrluneLogger()->StopFileLogging();
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    WriteStartupType(0);
    Login(kA);
    StartDaemon();
    ASSERT_TRUE(RunMainLoopUntil([&] { return Watching(); }));
    const std::string strPid = std::to_string(m_pTracker->GetTrackingPid());
    EXPECT_EQ(capture.Count("INFO", "Got pid " + strPid + " for user: daemon"), 1u);
    EXPECT_EQ(capture.Count("INFO", "Student app is running with pid " + strPid), 1u);
    EXPECT_EQ(capture.Count("INFO", "Background queue: main event loop, pidfd of pid " + strPid), 1u);
}

}  // namespace
