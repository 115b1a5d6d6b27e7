#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CStudentHelperTool.h"
#include "OrluneIPCRawClient.h"
#include "OrluneHelper.h"
#include "ipc/OrluneIPCFrame.h"
#include "OrluneLogCapture.h"
#include "logging/OrluneSystemLog.h"
#include "processes/OrluneInstalledPaths.h"
#include "settings/OrluneMachineFile.h"
#include "queue/OrluneMainQueue.h"
#include "StudentHelperTestSupport.h"

using namespace std::chrono_literals;
using orlune::test::CChildProcess;

namespace {

// How long a client waits for an answer that must not come. Its connection
// counts against that wait too: on a busy machine a short one can end before
// the request is even written, and the helper then never sees it.
constexpr int kNoAnswerMs = 1000;

class CFakeAuthority : public IOrlunePeerAuthority {
public:
    bool CheckAuthorization(const CSubject& subject, const std::string& strAction, bool bInteractive,
                            Done done) override {
        asked.push_back(strAction + " uid " + std::to_string(subject.nUid) + (bInteractive ? " interactive" : ""));
        orlune::COrluneMainQueue::Post([done, bAllow = bAllow] { done(bAllow); });
        return true;
    }
    bool bAllow = true;
    std::vector<std::string> asked;
};

// The helper served in this test process; the "installed student
// application" is the IPC test peer program, which the tests run as client.
class StudentHelperToolTest : public CHelperFolderTest {
protected:
    void SetUp() override {
        CHelperFolderTest::SetUp();
        m_pAuthority = std::make_shared<CFakeAuthority>();
        m_pTool = std::make_shared<CStudentHelperTool>(m_pAuthority, m_strMachineFile);
    }
    void TearDown() override {
        m_pHelper.reset();
        XPCManager::CancelService(orlune::kStudentHelperService);
        CHelperFolderTest::TearDown();
    }

    void StartHelper(std::chrono::milliseconds minimumLifetime = 10s, OrluneHelper::CIdleEnd idleEnd = {0ms, nullptr}) {
        m_created = std::chrono::steady_clock::now();
        m_nTerminated = 0;
        m_pHelper = OrluneHelper::Create(
            orlune::kStudentHelperService,
            [](const COrluneIPCPeer& peer) { return peer.RunsExecutable(ORLUNE_IPC_PEER); },
            [tool = m_pTool](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& reply,
                             const COrluneIPCPeer& peer) { tool->Handle(request, reply, peer); },
            [this] {
                ++m_nTerminated;
                m_terminated = std::chrono::steady_clock::now();
            },
            minimumLifetime, nullptr, std::move(idleEnd));
        ASSERT_TRUE(m_pHelper);
    }

    // One request from the student application; its response, or "noreply".
    // The application waits 60 s for an answer: a helper reading a large file
    // under ThreadSanitizer on a busy machine can take more than a few.
    std::string Ask(const std::string& strKey, const std::string& strValue, int nTimeoutMs = 60000) {
        return AskAs({ORLUNE_IPC_PEER}, strKey, strValue, nTimeoutMs);
    }
    // The same from the client that program starts ("unmasked" when the
    // masked client could not be arranged).
    std::string AskAs(std::vector<std::string> program, const std::string& strKey, const std::string& strValue,
                      int nTimeoutMs) {
        for (const std::string& strArg :
             {std::string("send"), m_folder.string(), std::string(orlune::kStudentHelperService), strKey, strValue,
              std::to_string(nTimeoutMs), std::to_string(::getuid())}) {
            program.push_back(strArg);
        }
        CChildProcess client;
        EXPECT_TRUE(client.Start(program));
        std::optional<std::string> line;
        EXPECT_TRUE(RunMainLoopUntil([&] { return (line = client.ReadLine(5ms)).has_value(); }, 90s));
        client.Wait();
        if (!line) {
            return "(nothing)";
        }
        return line->rfind("reply ", 0) == 0 ? line->substr(6) : *line;
    }

    std::shared_ptr<CFakeAuthority> m_pAuthority;
    std::shared_ptr<CStudentHelperTool> m_pTool;
    std::shared_ptr<OrluneHelper> m_pHelper;
    int m_nTerminated = 0;
    std::chrono::steady_clock::time_point m_created;
    std::chrono::steady_clock::time_point m_terminated;
};

TEST_F(StudentHelperToolTest, AnswersItsVersion) {
    StartHelper();
    EXPECT_EQ(Ask("getHelperVersion", "getHelperVersion"), "1.0");
}

TEST_F(StudentHelperToolTest, StartupTypeIsStoredAsIntegerAndOtherKeysStay) {
    WriteMachineFile(PlistWith("<key>AllowOpenEnrollment</key><true/><key>StartupType</key><integer>0</integer>\n"));
    StartHelper();
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), "succeded");
    const auto dict = COrluneMachineFile::Load(m_strMachineFile);
    EXPECT_EQ(dict.GetInteger("StartupType"), std::optional<std::int64_t>(1));
    EXPECT_EQ(dict.GetBool("AllowOpenEnrollment"), std::optional<bool>(true));
    ASSERT_EQ(m_pAuthority->asked.size(), 1u);
    EXPECT_EQ(m_pAuthority->asked[0],
              std::string(CStudentHelperTool::kAction) + " uid " + std::to_string(::getuid()) + " interactive");
}

TEST_F(StudentHelperToolTest, AnotherWritersKeySurvivesTheNextChange) {
    StartHelper();
    EXPECT_EQ(Ask("changeStartupPreferences", "2"), "succeded");
    auto dict = COrluneMachineFile::Load(m_strMachineFile);
    dict.SetString("WrittenByOthers", "kept");
    ASSERT_TRUE(COrluneMachineFile::Save(m_strMachineFile, dict));
    EXPECT_EQ(Ask("changeNetworkPreferences", "proxy=10.0.0.1:8080"), "succeded");
    dict = COrluneMachineFile::Load(m_strMachineFile);
    EXPECT_EQ(dict.GetString("WrittenByOthers"), std::optional<std::string>("kept"));
    EXPECT_EQ(dict.GetString("NetworkSettings"), std::optional<std::string>("proxy=10.0.0.1:8080"));
    EXPECT_EQ(dict.GetInteger("StartupType"), std::optional<std::int64_t>(2));
}

// A change replaces the file: what the helper cannot read of it is kept
// beside it first, once; a value of another key than the one changed stays
// in the file as it was.
TEST_F(StudentHelperToolTest, AFileOrValueTheChangeCannotCarryOverIsKeptBesideTheFile) {
    const std::string strStrings =
        PlistWith("<key>AllowOpenEnrollment</key><string>yes</string><key>StartupType</key><string>2</string>\n");
    WriteMachineFile(strStrings);
    StartHelper();
    EXPECT_EQ(Ask("changeNetworkPreferences", "proxy"), "succeded");
    EXPECT_FALSE(std::filesystem::exists(m_strMachineFile + ".unreadable"));
    EXPECT_EQ(COrluneMachineFile::Load(m_strMachineFile).GetString("StartupType"), std::optional<std::string>("2"));
    WriteMachineFile(strStrings);
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), "succeded");
    std::ifstream kept(m_strMachineFile + ".unreadable", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), strStrings);
    EXPECT_EQ(COrluneMachineFile::Load(m_strMachineFile).GetInteger("StartupType"), std::optional<std::int64_t>(1));
    // Not a property list at all: kept too, under the next free name.
    WriteMachineFile("not a property list");
    EXPECT_EQ(Ask("changeStartupPreferences", "0"), "succeded");
    EXPECT_TRUE(std::filesystem::exists(m_strMachineFile + ".unreadable.1"));
    // An extra key of 65,000 nested arrays (975 KB): kept, and replaced.
    std::string strDeep = "<key>Extra</key>";
    for (int nLevel = 0; nLevel < 65000; ++nLevel) {
        strDeep += "<array>";
    }
    for (int nLevel = 0; nLevel < 65000; ++nLevel) {
        strDeep += "</array>";
    }
    const std::string strDeepFile = PlistWith("<key>StartupType</key><integer>2</integer>" + strDeep + "\n");
    WriteMachineFile(strDeepFile);
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), "succeded");
    std::ifstream keptDeep(m_strMachineFile + ".unreadable.2", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptDeep), std::istreambuf_iterator<char>()), strDeepFile);
    EXPECT_EQ(COrluneMachineFile::Load(m_strMachineFile).GetInteger("StartupType"), std::optional<std::int64_t>(1));
    EXPECT_EQ(Ask("changeStartupPreferences", "2"), "succeded");
}

// A machine file kept elsewhere through a link, or a FIFO in its place, is
// not replaced: the change fails at once and the system log says why.
TEST_F(StudentHelperToolTest, AMachineFileThatIsALinkOrNoFileIsLeftAsItIs) {
    // Lines of the system log that say why (it is written on the main thread).
    auto pSaid = std::make_shared<std::vector<std::string>>();
    orlune::SetSystemLogSinkForTesting([pSaid](const std::string& strLine) { pSaid->push_back(strLine); });
    struct CSinkReset {
        ~CSinkReset() { orlune::SetSystemLogSinkForTesting(nullptr); }
    } sinkReset;
    const std::string strKept = PlistWith("<key>StartupType</key><integer>2</integer>\n");
    const std::filesystem::path target = m_folder / "srv" / "orlune.plist";
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << strKept;
    std::filesystem::create_directories(std::filesystem::path(m_strMachineFile).parent_path());
    std::filesystem::create_symlink(target, m_strMachineFile);
    StartHelper();
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), "failed");
    EXPECT_EQ(Ask("changeNetworkPreferences", "proxy"), "failed");
    EXPECT_TRUE(std::filesystem::is_symlink(m_strMachineFile));
    EXPECT_EQ(std::filesystem::read_symlink(m_strMachineFile), target);
    std::ifstream kept(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), strKept);
    const std::string strLink =
        "The machine settings file " + m_strMachineFile + " is a symbolic link to " + target.string();
    EXPECT_EQ(std::count_if(pSaid->begin(), pSaid->end(),
                            [&](const std::string& strLine) { return strLine.rfind(strLink, 0) == 0; }),
              2)
        << testing::PrintToString(*pSaid);
    std::filesystem::remove(m_strMachineFile);
    ASSERT_EQ(::mkfifo(m_strMachineFile.c_str(), 0600), 0);
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), "failed");
    EXPECT_EQ(std::filesystem::status(m_strMachineFile).type(), std::filesystem::file_type::fifo);
}

TEST_F(StudentHelperToolTest, RefusedChangesFailAndLeaveTheFileAlone) {
    const std::string strOriginal = PlistWith("<key>StartupType</key><integer>2</integer>\n");
    WriteMachineFile(strOriginal);
    StartHelper();
    for (const char* pszValue : {"x", "3", "", "01", "1 ", "-1", "0x1"}) {
        EXPECT_EQ(Ask("changeStartupPreferences", pszValue), "failed") << '"' << pszValue << '"';
    }
    EXPECT_EQ(Ask("changeNetworkPreferences", std::string(4096 + 1, 'n')), "failed");
    EXPECT_EQ(ReadMachineFile(), strOriginal);
    EXPECT_TRUE(m_pAuthority->asked.empty());  // refused before anyone is asked

    m_pAuthority->bAllow = false;
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), "failed");
    EXPECT_EQ(ReadMachineFile(), strOriginal);

    m_pAuthority->bAllow = true;
    EXPECT_EQ(Ask("changeNetworkPreferences", std::string(4096, 'n')), "succeded");
}

TEST_F(StudentHelperToolTest, FailedWriteIsNotReportedAsSuccess) {
    // A file where the folder should be: nothing can be written there.
    std::ofstream(m_folder / "etc") << "not a folder";
    StartHelper();
    EXPECT_EQ(Ask("changeStartupPreferences", "1"), "failed");
}

TEST_F(StudentHelperToolTest, UnknownKeyGetsNoReply) {
    StartHelper();
    EXPECT_EQ(Ask("somethingElse", "1", kNoAnswerMs), "noreply");
}

TEST_F(StudentHelperToolTest, AnotherExecutableGetsNoReplyAndChangesNothing) {
    StartHelper();
    COrluneLogCapture capture;
    // This test program is not the installed student application.
    auto result = std::async(std::launch::async, [] {
        return XPCManager::SendMessage(
            "1", "changeStartupPreferences", orlune::kStudentHelperService, true, [](const auto&) {}, 500ms);
    });
    ASSERT_TRUE(RunMainLoopUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, 30s));
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(std::filesystem::exists(m_strMachineFile));
    EXPECT_EQ(capture.CountContaining("WARNING", "refused a message from pid"), 1u);
    EXPECT_TRUE(m_pAuthority->asked.empty());
}

// Only the installed file itself is served: the same bytes elsewhere, or
// another file under the installed path name (bound over it in a mount
// namespace of the client's own), are refused.
TEST_F(StudentHelperToolTest, AnotherFileThanTheInstalledApplicationIsRefused) {
    const std::string strCopy = (m_folder / "copy-of-the-application").string();
    ASSERT_TRUE(std::filesystem::copy_file(ORLUNE_IPC_PEER, strCopy));
    StartHelper();
    {
        COrluneLogCapture capture;
        EXPECT_EQ(AskAs({strCopy}, "changeStartupPreferences", "1", kNoAnswerMs), "noreply");
        EXPECT_EQ(capture.CountContaining("WARNING", "refused a message from pid"), 1u);
    }
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to bind another file over the installed path";
    }
    COrluneLogCapture capture;
    const std::string strAnswer =
        AskAs({ORLUNE_IPC_PEER, "masked", strCopy, ORLUNE_IPC_PEER}, "changeStartupPreferences", "1", kNoAnswerMs);
    if (strAnswer == "unmasked") {
        GTEST_SKIP() << "no mount namespace for the client";
    }
    EXPECT_EQ(strAnswer, "noreply");
    EXPECT_EQ(capture.CountContaining("WARNING", "refused a message from pid"), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_strMachineFile));
    EXPECT_TRUE(m_pAuthority->asked.empty());
}

TEST_F(StudentHelperToolTest, KillWaitsForTheMinimumLifetimeAndAMessageCancelsIt) {
    // The real lifetime: two client programs must start within it, on a busy machine.
    StartHelper(10s);
    EXPECT_EQ(Ask("kill", "kill", kNoAnswerMs), "noreply");
    // A change within the delay keeps the helper running and is answered.
    EXPECT_EQ(Ask("changeStartupPreferences", "0"), "succeded");
    EXPECT_FALSE(m_pHelper->ShouldKillItself());
    EXPECT_EQ(m_nTerminated, 0);
    EXPECT_EQ(Ask("kill", "kill", kNoAnswerMs), "noreply");
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nTerminated == 1; }));
    EXPECT_GE(m_terminated - m_created, 10s);
    EXPECT_FALSE(XPCManager::IsListening(orlune::kStudentHelperService));
}

TEST_F(StudentHelperToolTest, KillAfterTheMinimumLifetimeEndsAtOnce) {
    constexpr auto kLifetime = 4s;
    StartHelper(kLifetime);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunMainLoopUntil([&] { return std::chrono::steady_clock::now() - started >= kLifetime; }, 60s));
    EXPECT_EQ(m_nTerminated, 0);
    EXPECT_EQ(Ask("kill", "kill", kNoAnswerMs), "noreply");
    // The client's line comes a second after its request went out (its own
    // start, seconds on a busy machine, lies before): a kill that waited
    // another lifetime would end three seconds after it.
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nTerminated == 1; }));
    EXPECT_LT(m_terminated - answered, kLifetime / 4);
}

TEST_F(StudentHelperToolTest, CleanAndKillEndsAtOnceAndDeletesNothing) {
    WriteMachineFile(PlistWith("<key>StartupType</key><integer>1</integer>\n"));
    StartHelper();
    EXPECT_EQ(Ask("cleanAndKill", "cleanAndKill", kNoAnswerMs), "noreply");
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nTerminated == 1; }));
    EXPECT_LT(m_terminated - m_created, 10s);
    EXPECT_TRUE(std::filesystem::exists(m_strMachineFile));
}

// Another program's requests (refused), connections that send nothing, and a
// connection held open in silence, one after another without pause: none
// counts as activity, and the helper ends once idle all the same.
TEST_F(StudentHelperToolTest, ConnectionsOfPeersItDoesNotServeDoNotKeepTheHelper) {
    constexpr auto kIdle = 1s;
    COrluneIPCSettings::SetMaxPeers(1000);
    COrluneIPCSettings::SetMaxPeersPerUid(1000);
    COrluneIPCSettings::SetConnectsPerUid(100000, 10min);
    COrluneIPCMessage version;
    version.Set("getHelperVersion", "");
    const struct {
        const char* pszName;
        std::string strBytes;  // what each connection sends
        bool bHoldOne;         // one connection made first and kept
    } kCases[] = {
        {"another program's requests", orlune::ipc::EncodeFrame(1, version), false},
        {"connections that send nothing", "", false},
        {"a silent connection held open", "", true},
    };
    const std::string strSocket = (m_folder / orlune::kStudentHelperService).string();
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        StartHelper(10s, {kIdle, nullptr});
        COrluneLogCapture capture;
        std::optional<orlune::test::CRawClient> held;
        if (testCase.bHoldOne) {
            held.emplace(strSocket);
            ASSERT_TRUE(held->Connected());
        }
        // A connection every 100 ms, each closed at once, until the helper ends.
        std::size_t nConnections = 0;
        auto next = std::chrono::steady_clock::now();
        const bool bEnded = RunMainLoopUntil(
            [&] {
                if (m_nTerminated != 0) {
                    return true;
                }
                if (std::chrono::steady_clock::now() >= next) {
                    orlune::test::CRawClient client(strSocket);
                    if (client.Connected() && !testCase.strBytes.empty()) {
                        client.Send(testCase.strBytes);
                    }
                    ++nConnections;
                    next += 100ms;
                }
                return false;
            },
            20s);
        EXPECT_TRUE(bEnded) << "still running after " << nConnections << " connections";
        EXPECT_GE(m_terminated - m_created, kIdle);
        EXPECT_GE(nConnections, 5u);
        if (!testCase.strBytes.empty()) {
            EXPECT_GE(capture.CountContaining("WARNING", "refused a message from pid"), 1u);
        }
        held.reset();
        m_pHelper.reset();
        XPCManager::CancelService(orlune::kStudentHelperService);
    }
}

// The helper stays past its idle time while the student application it
// served keeps its connection open, and while a question to polkit is open;
// it ends once the idle time has passed after either.
TEST_F(StudentHelperToolTest, TheHelperStaysWhileItsPeerIsConnectedOrAQuestionIsOpen) {
    constexpr auto kIdle = 1s;
    constexpr auto kHeld = 4 * kIdle;
    const auto stillRunningAfter = [&](std::chrono::milliseconds held) {
        const auto until = std::chrono::steady_clock::now() + held;
        RunMainLoopUntil([&] { return m_nTerminated != 0 || std::chrono::steady_clock::now() >= until; }, 60s);
        return m_nTerminated == 0;
    };
    {
        SCOPED_TRACE("the application's connection open");
        StartHelper(10s, {kIdle, nullptr});
        // The application asks once and keeps its connection.
        CChildProcess application;
        ASSERT_TRUE(application.Start({ORLUNE_IPC_PEER, "execafter", m_folder.string(), orlune::kStudentHelperService,
                                       "getHelperVersion", "", ORLUNE_IPC_PEER}));
        std::optional<std::string> line;
        ASSERT_TRUE(RunMainLoopUntil([&] { return (line = application.ReadLine(5ms)).has_value(); }));
        ASSERT_EQ(line, std::optional<std::string>("reply 1.0"));
        EXPECT_TRUE(stillRunningAfter(kHeld));
        const auto left = std::chrono::steady_clock::now();
        application.Kill();
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_nTerminated == 1; }));
        EXPECT_GE(m_terminated - left, kIdle);
        m_pHelper.reset();
        XPCManager::CancelService(orlune::kStudentHelperService);
    }
    {
        SCOPED_TRACE("a question open");
        bool bOpen = true;
        StartHelper(10s, {kIdle, [&] { return bOpen; }});
        EXPECT_TRUE(stillRunningAfter(kHeld));
        const auto answered = std::chrono::steady_clock::now();
        bOpen = false;
        ASSERT_TRUE(RunMainLoopUntil([&] { return m_nTerminated == 1; }));
        // The helper looks at its work once per check interval.
        EXPECT_GE(m_terminated - answered + 1s, kIdle);
    }
}

// Every line another local user provokes at will, in a burst of many, is
// written a few at a time: the listener's refusals and its lines about
// broken, late and idle connections, the helper's refusals, and the system
// log's line per ended connection.
TEST_F(StudentHelperToolTest, LinesAnyLocalUserProvokesAreWrittenAFewAtATime) {
    constexpr int kBurst = 40;
    // A burst that straddles the limit's period may pass a few lines twice.
    constexpr std::size_t kAtMost = 2 * kLimitedLinesPerPeriod;
    COrluneIPCMessage version;
    version.Set("getHelperVersion", "");
    const std::string strHead = std::string("\x00\x00\x00\x40", 4);
    const struct {
        const char* pszName;
        const char* pszSeverity;
        const char* pszText;
        std::string strBytes;  // what each connection sends
        bool bEndWriting;
        std::size_t nPeersPerUid;
        std::size_t nConnectsPerPeriod;
        std::chrono::milliseconds idle;
        bool bHoldOne;  // one connection made first and kept
    } kCases[] = {
        {"a broken frame", "ERROR", "broken frame", std::string("\xFF\xFF\xFF\xFF", 4), false, 1000, 1000, 60s, false},
        {"a stream that ends inside a frame", "ERROR", "the stream ended inside a frame", strHead, true, 1000, 1000,
         60s, false},
        {"a frame that does not arrive in time", "WARNING", "did not arrive whole", strHead + "x", false, 1000, 1000,
         60s, false},
        {"an idle connection", "INFO", "idle too long", "", false, 1000, 1000, 300ms, false},
        {"a message from another program", "WARNING", "refused a message", orlune::ipc::EncodeFrame(1, version), false,
         1000, 1000, 60s, false},
        {"connections beyond the user's cap", "WARNING", "peers of this user connected already", "", false, 1, 1000,
         60s, true},
        {"connections beyond the user's rate", "WARNING", "times within", "", false, 1000, 1, 300ms, false},
    };
    std::mutex systemLock;
    std::vector<std::string> systemLines;
    orlune::SetSystemLogSinkForTesting([&](const std::string& strLine) {
        std::lock_guard<std::mutex> lock(systemLock);
        systemLines.push_back(strLine);
    });
    const std::string strSocket = (m_folder / orlune::kStudentHelperService).string();
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        COrluneIPCSettings::SetFrameTimeout(100ms);
        COrluneIPCSettings::SetPeerIdleTimeout(testCase.idle);
        COrluneIPCSettings::SetMaxPeers(1000);
        COrluneIPCSettings::SetMaxPeersPerUid(testCase.nPeersPerUid);
        COrluneIPCSettings::SetConnectsPerUid(testCase.nConnectsPerPeriod, 10min);
        // A helper of its own: its limits start afresh.
        StartHelper();
        {
            std::lock_guard<std::mutex> lock(systemLock);
            systemLines.clear();
        }
        COrluneLogCapture capture;
        std::optional<orlune::test::CRawClient> held;
        if (testCase.bHoldOne) {
            held.emplace(strSocket);
        }
        std::vector<std::unique_ptr<orlune::test::CRawClient>> clients;
        for (int i = 0; i < kBurst; ++i) {
            clients.push_back(std::make_unique<orlune::test::CRawClient>(strSocket));
            ASSERT_TRUE(clients.back()->Connected()) << i;
            if (!testCase.strBytes.empty()) {
                clients.back()->Send(testCase.strBytes);
            }
            if (testCase.bEndWriting) {
                clients.back()->EndWriting();
            }
        }
        // Each closed by the helper: it has written whatever it writes for it.
        for (std::size_t i = 0; i < clients.size(); ++i) {
            ASSERT_TRUE(clients[i]->WaitForClose(20s)) << i;
        }
        std::size_t nEnded = 0;
        {
            std::lock_guard<std::mutex> lock(systemLock);
            nEnded =
                static_cast<std::size_t>(std::count_if(systemLines.begin(), systemLines.end(), [](const auto& strLine) {
                    return strLine.rfind("received error", 0) == 0;
                }));
        }
        EXPECT_LE(nEnded, kAtMost);
        const std::size_t nLines = capture.CountContaining(testCase.pszSeverity, testCase.pszText);
        EXPECT_GE(nLines, 1u);
        EXPECT_LE(nLines, kAtMost);
        held.reset();
        m_pHelper.reset();
        XPCManager::CancelService(orlune::kStudentHelperService);
    }
    orlune::SetSystemLogSinkForTesting(nullptr);
}

}  // namespace
