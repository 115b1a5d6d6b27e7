#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OrluneChildProcess.h"
#include "OrluneIPCRawClient.h"
#include "OrluneKillWatchdog.h"
#include "ipc/OrluneDaemonHeartbeat.h"
#include "ipc/OrluneIPCFrame.h"
#include "ipc/OrluneIPCListener.h"
#include "ipc/OrluneIPCSettings.h"
#include "OrluneLogCapture.h"
#include "queue/OrluneMainQueue.h"
#include "logging/OrluneSystemLog.h"
#include "OrluneQtTestLoop.h"
#include "processes/OrluneInstalledPaths.h"
#include "ipc/XPCManager.h"

using namespace std::chrono_literals;
using orlune::test::CChildProcess;
using orlune::test::CKillWatchdog;
using orlune::test::CRawClient;

namespace {

const char* const kService = "com.zelto.ipctest";

// Whether a process of another user may pass every folder on the way to
// path (search permission for others on each of them).
bool OthersMayEnter(const std::filesystem::path& path) {
    std::filesystem::path walked;
    for (const auto& part : path) {
        walked /= part;
        struct stat info {};
        if (::stat(walked.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return true;
}

// A folder another user can enter, holding a copy of the peer program: the
// build folder may lie under a folder only its owner may enter. Removed with
// the object. Problem() says why it could not be made.
// A frame of 65 whole entries, one more than a frame may hold, far inside
// the size limit.
std::string SixtyFiveEntries() {
    const auto u32 = [](std::size_t n) {
        std::string strBytes;
        for (int shift = 24; shift >= 0; shift -= 8) {
            strBytes += static_cast<char>((n >> shift) & 0xFF);
        }
        return strBytes;
    };
    std::string strBody = u32(1) + u32(65);
    for (int i = 0; i < 65; ++i) {
        const std::string strKey = "k" + std::to_string(i);
        strBody += u32(strKey.size()) + strKey + u32(0);
    }
    return u32(strBody.size()) + strBody;
}

class COtherUserFolder {
public:
    COtherUserFolder() {
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        for (const std::filesystem::path& base :
             {temp, std::filesystem::path("/tmp"), std::filesystem::path("/var/tmp")}) {
            if (base.empty() || !base.is_absolute() || !OthersMayEnter(base)) {
                continue;
            }
            std::string strTemplate = (base / "orlune-ipc-other-XXXXXX").string();
            if (::mkdtemp(strTemplate.data()) != nullptr) {
                m_folder = strTemplate;
                break;
            }
        }
        if (m_folder.empty()) {
            m_strProblem = "no temporary folder that other users may enter";
            return;
        }
        if (::chmod(m_folder.c_str(), 0755) != 0 || !std::filesystem::copy_file(ORLUNE_IPC_PEER, PeerProgram(), ec) ||
            ::chmod(PeerProgram().c_str(), 0755) != 0) {
            m_strProblem = "could not copy the peer program into " + m_folder.string();
        }
    }
    ~COtherUserFolder() {
        std::error_code ec;
        if (!m_folder.empty()) {
            std::filesystem::remove_all(m_folder, ec);
        }
    }
    COtherUserFolder(const COtherUserFolder&) = delete;
    COtherUserFolder& operator=(const COtherUserFolder&) = delete;

    const std::string& Problem() const { return m_strProblem; }
    const std::filesystem::path& Path() const { return m_folder; }
    std::filesystem::path PeerProgram() const { return m_folder / "peer"; }

private:
    std::filesystem::path m_folder;
    std::string m_strProblem;
};

// A listener's handler that answers every request with "response" = "echo".
void AnswerEcho(const COrluneIPCMessage&, const std::shared_ptr<COrluneIPCReply>& pReply, const COrluneIPCPeer&) {
    COrluneIPCMessage reply;
    reply.Set("response", "echo");
    pReply->Send(reply);
}

class IPCTest : public testing::Test {
protected:
    void SetUp() override {
        m_folder = orlune::test::MakeTempFolder("orlune-ipc-");
        ASSERT_FALSE(m_folder.empty());
        // Other users (the tests' uid 65534 client) must reach the socket.
        ::chmod(m_folder.c_str(), 0755);
        COrluneIPCSettings::SetRunDirectory(m_folder.string());
        COrluneIPCSettings::SetServerUid(::getuid());
    }
    void TearDown() override {
        XPCManager::CancelService(kService);
        COrluneIPCSettings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    std::string SocketPath() const { return (m_folder / kService).string(); }

    // The socket and a copy of the peer program go where uid 65534 can reach
    // them, wherever this build lies; what stood in the way, or empty.
    std::string ServeWhereAnotherUserReaches() {
        m_otherUser.emplace();
        if (m_otherUser->Problem().empty()) {
            COrluneIPCSettings::SetRunDirectory(m_otherUser->Path().string());
        }
        return m_otherUser->Problem();
    }

    // Serves kService in this process: answers "whoami" with the peer's uid,
    // "silent" not at all, "refuse" by closing the connection, "refuse-off-main"
    // likewise from a thread of its own (while the main thread waits for it),
    // anything else with "response" = "echo".
    bool ServeHere(XPCManager::PreferredUid preferredUid = nullptr) {
        return XPCManager::ListenForService(
            kService,
            [this](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& pReply,
                   const COrluneIPCPeer& peer) {
                m_requests.push_back(request);
                if (request.Has("silent")) {
                    return;
                }
                if (request.Has("refuse")) {
                    pReply->Refuse();
                    return;
                }
                if (request.Has("refuse-off-main")) {
                    std::thread([pReply] { pReply->Refuse(); }).join();
                    return;
                }
                COrluneIPCMessage reply;
                reply.Set("response", request.Has("whoami") ? std::to_string(peer.GetUid()) : "echo");
                pReply->Send(reply);
            },
            [this](const COrluneIPCPeer&) { ++m_nPeerErrors; }, std::move(preferredUid));
    }

    bool StartServer(CChildProcess& child) {
        if (!child.Start({ORLUNE_IPC_PEER, "serve", m_folder.string(), kService})) {
            return false;
        }
        return child.ReadLine() == std::optional<std::string>("ready");
    }

    // A synchronised send from another thread while the main loop turns; the
    // response text, or none when no reply callback came.
    std::optional<std::string> SendSync(const std::string& strKey, const std::string& strValue,
                                        std::chrono::milliseconds timeout = 5s) {
        auto result = std::async(std::launch::async, [=] {
            std::optional<std::string> response;
            XPCManager::SendMessage(
                strValue, strKey, kService, true,
                [&](const COrluneIPCMessage& reply) { response = reply.Get("response").value_or(""); }, timeout);
            return response;
        });
        EXPECT_TRUE(RunMainLoopUntil([&] { return result.wait_for(0s) == std::future_status::ready; }, 30s));
        return result.get();
    }

    std::filesystem::path m_folder;
    // Outlives TearDown, so the service is cancelled before its socket goes.
    std::optional<COtherUserFolder> m_otherUser;
    std::vector<COrluneIPCMessage> m_requests;
    int m_nPeerErrors = 0;
};

TEST_F(IPCTest, ClientProcessGetsSyncReplyAndHandlerSeesItsUid) {
    ASSERT_TRUE(ServeHere());
    CChildProcess client;
    ASSERT_TRUE(client.Start(
        {ORLUNE_IPC_PEER, "send", m_folder.string(), kService, "whoami", "", "5000", std::to_string(::getuid())}));
    std::optional<std::string> line;
    ASSERT_TRUE(RunMainLoopUntil([&] { return (line = client.ReadLine(10ms)).has_value(); }));
    EXPECT_EQ(*line, "reply " + std::to_string(::getuid()));
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].Get("whoami"), std::optional<std::string>(""));  // empty value, still present
    EXPECT_EQ(client.Wait(), 0);
    EXPECT_TRUE(RunMainLoopUntil([&] { return m_nPeerErrors == 1; }));
}

TEST_F(IPCTest, HandlerSeesTheRealUidOfAnotherUser) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to run the client as uid 65534";
    }
    const std::string strProblem = ServeWhereAnotherUserReaches();
    if (!strProblem.empty()) {
        GTEST_SKIP() << "no place for the client of uid 65534: " << strProblem;
    }
    ASSERT_TRUE(ServeHere());
    CChildProcess client;
    ASSERT_TRUE(client.Start({m_otherUser->PeerProgram().string(), "send", m_otherUser->Path().string(), kService,
                              "whoami", "", "5000", "0"},
                             65534));
    std::optional<std::string> line;
    ASSERT_TRUE(RunMainLoopUntil([&] { return (line = client.ReadLine(10ms)).has_value(); }));
    EXPECT_EQ(*line, "reply 65534");
}

TEST_F(IPCTest, SyncAndAsyncSendsToAnotherProcessShareOneConnection) {
    CChildProcess server;
    ASSERT_TRUE(StartServer(server));
    EXPECT_EQ(SendSync("ping", "1"), std::optional<std::string>("echo"));
    EXPECT_TRUE(XPCManager::HasSender(kService));

    std::optional<std::string> asyncResponse;
    bool bOnMainThread = false;
    ASSERT_TRUE(XPCManager::SendMessage(std::vector<std::string>{"a", "b"}, std::vector<std::string>{"first", "second"},
                                        kService, false, [&](const COrluneIPCMessage& reply) {
                                            bOnMainThread = orlune::COrluneMainQueue::IsMainThread();
                                            asyncResponse = reply.Get("second");
                                        }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return asyncResponse.has_value(); }));
    EXPECT_EQ(*asyncResponse, "b");
    EXPECT_TRUE(bOnMainThread);
    // One connection for both sends: closing it ends the server's only peer.
    XPCManager::CancelService(kService);
    EXPECT_FALSE(XPCManager::HasSender(kService));
    EXPECT_EQ(server.ReadLine(), std::optional<std::string>("peer-error"));
    EXPECT_EQ(SendSync("quit", ""), std::optional<std::string>("bye"));
    EXPECT_EQ(server.Wait(), 0);
}

TEST_F(IPCTest, SendToMissingServiceCallsNothingAndReturnsWithinItsTimeout) {
    bool bCalled = false;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(XPCManager::SendMessage(
        "x", "isAppRunning", kService, true, [&](const auto&) { bCalled = true; }, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(
        XPCManager::SendMessage("x", "isAppRunning", "com.zelto.missing", false, [&](const auto&) { bCalled = true; }));
    // Once the send has run, a callback would be on the main queue before a
    // marker posted after it.
    ASSERT_TRUE(XPCManager::WaitForQueuedSends("com.zelto.missing", 10s));
    bool bMarker = false;
    orlune::COrluneMainQueue::Post([&] { bMarker = true; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker; }));
    EXPECT_FALSE(bCalled);
}

// The application's messages go to the daemon (its heartbeat, a control
// message) and to the helper, which may wait minutes for an administrator to
// answer its prompt. A helper that never answers must hold back neither: with
// the real minute an asynchronous send waits for its reply, the daemon would
// otherwise hear nothing for that minute and end the application as stuck.
TEST_F(IPCTest, AServiceThatNeverAnswersHoldsBackNeitherTheHeartbeatNorAnotherServicesMessages) {
    const char* const kHelper = "com.zelto.ipctest.helper";
    std::vector<std::string> helperRequests;
    ASSERT_TRUE(XPCManager::ListenForService(
        kHelper,
        [&](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>&, const COrluneIPCPeer&) {
            helperRequests.push_back(request.Get("install").value_or(""));
        },
        nullptr));
    int nBeats = 0;
    ASSERT_TRUE(XPCManager::ListenForService(
        orlune::kStudentDaemonService,
        [&](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& pReply, const COrluneIPCPeer&) {
            nBeats += request.Has("isAppRunning") ? 1 : 0;
            COrluneIPCMessage reply;
            reply.Set("response", "done");
            pReply->Send(reply);
        },
        nullptr));
    bool bHelperAnswered = false;
    ASSERT_TRUE(
        XPCManager::SendMessage("yes", "install", kHelper, false, [&](const auto&) { bHelperAnswered = true; }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return helperRequests.size() == 1; }));

    COrluneDaemonHeartbeat heartbeat(100ms);
    heartbeat.Start();
    std::optional<std::string> controlResponse;
    ASSERT_TRUE(
        XPCManager::SendMessage("restart", "control", orlune::kStudentDaemonService, false,
                                [&](const COrluneIPCMessage& reply) { controlResponse = reply.Get("response"); }));
    // Far less than the minute the helper's request may still wait.
    EXPECT_TRUE(RunMainLoopUntil([&] { return controlResponse.has_value() && nBeats >= 5; }, 20s));
    EXPECT_EQ(controlResponse, std::optional<std::string>("done"));
    EXPECT_FALSE(bHelperAnswered);
    XPCManager::CancelService(kHelper);
    XPCManager::CancelService(orlune::kStudentDaemonService);
}

TEST_F(IPCTest, SyncSendToSilentServerWaitsAtMostItsTimeout) {
    CChildProcess server;
    ASSERT_TRUE(StartServer(server));
    bool bCalled = false;
    auto result = std::async(std::launch::async, [&] {
        return XPCManager::SendMessage(
            "", "silent", kService, true, [&](const auto&) { bCalled = true; }, 300ms);
    });
    ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_FALSE(bCalled);
    // The connection stays usable.
    EXPECT_EQ(SendSync("ping", ""), std::optional<std::string>("echo"));
}

TEST_F(IPCTest, LateReplyIsNotTakenForTheNextRequestsAnswer) {
    CChildProcess server;
    ASSERT_TRUE(StartServer(server));
    EXPECT_EQ(SendSync("late", "", 300ms), std::nullopt);
    // The server now sends the late answer first, then this one's.
    EXPECT_EQ(SendSync("ping", ""), std::optional<std::string>("echo"));
}

TEST_F(IPCTest, NextSendReconnectsAfterTheServerRestarted) {
    {
        CChildProcess server;
        ASSERT_TRUE(StartServer(server));
        EXPECT_EQ(SendSync("ping", ""), std::optional<std::string>("echo"));
        server.Kill();
    }
    CChildProcess server;
    ASSERT_TRUE(StartServer(server));
    EXPECT_EQ(SendSync("ping", ""), std::optional<std::string>("echo"));
}

TEST_F(IPCTest, SecondProcessOnALiveNameFailsWhileTheFirstKeepsServing) {
    ASSERT_TRUE(ServeHere());
    EXPECT_TRUE(ServeHere());  // twice in one process: still one listener
    CChildProcess second;
    ASSERT_TRUE(second.Start({ORLUNE_IPC_PEER, "serve", m_folder.string(), kService}));
    EXPECT_EQ(second.ReadLine(), std::optional<std::string>("taken"));
    EXPECT_EQ(second.Wait(), 3);
    EXPECT_EQ(SendSync("ping", ""), std::optional<std::string>("echo"));
}

TEST_F(IPCTest, StaleSocketOfADeadServerIsReplaced) {
    {
        CChildProcess server;
        ASSERT_TRUE(StartServer(server));
        server.Kill();
    }
    ASSERT_TRUE(std::filesystem::exists(SocketPath()));
    ASSERT_TRUE(ServeHere());
    EXPECT_EQ(SendSync("ping", ""), std::optional<std::string>("echo"));
}

TEST_F(IPCTest, ServerOfAnotherUserIsNotUsed) {
    ASSERT_TRUE(ServeHere());
    COrluneIPCSettings::SetServerUid(::getuid() + 1);
    EXPECT_EQ(SendSync("ping", ""), std::nullopt);
    EXPECT_TRUE(m_requests.empty());
}

TEST_F(IPCTest, BrokenFrameClosesOnlyItsConnection) {
    const std::string strHead = std::string("\x00\x00\x00\x01", 4);
    const struct {
        const char* pszName;
        std::string strBytes;
        bool bEndWriting;
    } kCases[] = {
        {"length 0xFFFFFFFF", std::string("\xFF\xFF\xFF\xFF", 4), false},
        {"100000 entries", std::string("\x00\x00\x00\x08", 4) + strHead + std::string("\x00\x01\x86\xA0", 4), false},
        {"bad UTF-8",
         std::string("\x00\x00\x00\x12", 4) + strHead + std::string("\x00\x00\x00\x01", 4) +
             std::string("\x00\x00\x00\x01", 4) + "\xFF" + std::string("\x00\x00\x00\x01", 4) + "v",
         false},
        {"cut frame", std::string("\x00\x00\x00\x40", 4) + strHead, true},
        {"65 entries", SixtyFiveEntries(), false},
    };
    ASSERT_TRUE(ServeHere());
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        COrluneLogCapture capture;
        CRawClient good(SocketPath());
        CRawClient bad(SocketPath());
        ASSERT_TRUE(good.Connected() && bad.Connected());
        bad.Send(testCase.strBytes);
        if (testCase.bEndWriting) {
            bad.EndWriting();
        }
        EXPECT_TRUE(bad.WaitForClose());
        COrluneIPCMessage ping;
        ping.Set("ping", "");
        good.Send(orlune::ipc::EncodeFrame(9, ping));
        const auto reply = good.ReadFrame();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->nSerial, 9u);
        EXPECT_EQ(capture.CountContaining("ERROR", "connection closed."), 1u);
    }
}

TEST_F(IPCTest, IdlePeerIsDisconnectedAndPeerCountIsCapped) {
    COrluneIPCSettings::SetPeerIdleTimeout(200ms);
    COrluneIPCSettings::SetMaxPeers(2);
    ASSERT_TRUE(ServeHere());
    CRawClient first(SocketPath());
    CRawClient second(SocketPath());
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nPeerErrors == 0 && first.Connected() && second.Connected(); }));
    CRawClient third(SocketPath());
    EXPECT_TRUE(third.WaitForClose());
    // The two admitted peers say nothing and are dropped after the time-out.
    EXPECT_TRUE(first.WaitForClose());
    EXPECT_TRUE(second.WaitForClose());
    EXPECT_TRUE(RunMainLoopUntil([&] { return m_nPeerErrors == 2; }));
}

TEST_F(IPCTest, MismatchedKeysAndValuesSendNothing) {
    std::vector<std::string> lines;
    orlune::SetSystemLogSinkForTesting([&](const std::string& strLine) { lines.push_back(strLine); });
    EXPECT_FALSE(XPCManager::SendMessage(std::vector<std::string>{"a"}, std::vector<std::string>{"k1", "k2"}, kService,
                                         true, nullptr));
    orlune::SetSystemLogSinkForTesting(nullptr);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"\n!!!!!!!!!!!!!! key value pairs aren't properly defined !!!!!!!!!!!!!!\n"}));
    EXPECT_FALSE(XPCManager::SendMessage("v", "k", "../etc/passwd", true, nullptr));
}

// Connections each user may hold, and those of the user the service is for.
TEST_F(IPCTest, ConnectionsAreCappedPerUserExceptForThePreferredUser) {
    COrluneIPCSettings::SetMaxPeersPerUid(2);
    COrluneIPCSettings::SetMaxPeers(3);
    const struct {
        const char* pszName;
        bool bPreferred;
        std::size_t nAdmitted;
    } kCases[] = {{"another user", false, 2}, {"the preferred user", true, 3}};
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        const uid_t nSelf = ::getuid();
        ASSERT_TRUE(ServeHere([&](uid_t nUid) { return testCase.bPreferred && nUid == nSelf; }));
        std::vector<std::unique_ptr<CRawClient>> clients;
        for (int i = 0; i < 4; ++i) {
            clients.push_back(std::make_unique<CRawClient>(SocketPath()));
            ASSERT_TRUE(clients.back()->Connected());
        }
        // The refused are closed at once; the admitted stay and are answered.
        for (std::size_t i = testCase.nAdmitted; i < clients.size(); ++i) {
            EXPECT_TRUE(clients[i]->WaitForClose()) << i;
        }
        COrluneIPCMessage ping;
        ping.Set("ping", "");
        for (std::size_t i = 0; i < testCase.nAdmitted; ++i) {
            clients[i]->Send(orlune::ipc::EncodeFrame(1, ping));
            EXPECT_TRUE(clients[i]->ReadFrame().has_value()) << i;
        }
        XPCManager::CancelService(kService);
    }
}

// The attack on a small scale: another user's slow peers fill the
// listener, and the preferred user is answered within its time-out.
TEST_F(IPCTest, AnotherUsersSlowPeersDoNotCrowdOutThePreferredUser) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to run the slow peers as uid 65534";
    }
    const std::string strProblem = ServeWhereAnotherUserReaches();
    if (!strProblem.empty()) {
        GTEST_SKIP() << "no place for the slow peers of uid 65534: " << strProblem;
    }
    COrluneIPCSettings::SetMaxPeers(8);
    const uid_t nSelf = ::getuid();
    ASSERT_TRUE(ServeHere([nSelf](uid_t nUid) { return nUid == nSelf; }));
    CChildProcess slow;
    ASSERT_TRUE(slow.Start(
        {m_otherUser->PeerProgram().string(), "slow", m_otherUser->Path().string(), kService, "8", "100"}, 65534));
    std::optional<std::string> line;
    ASSERT_TRUE(RunMainLoopUntil([&] { return (line = slow.ReadLine(5ms)).has_value(); }));
    ASSERT_EQ(*line, "ready");
    EXPECT_EQ(SendSync("ping", "", 5s), std::optional<std::string>("echo"));
}

TEST_F(IPCTest, FrameTrickledInIsCutOffAtTheFrameTimeoutButSlowWholeFramesAreNot) {
    COrluneIPCSettings::SetPeerIdleTimeout(20s);
    COrluneIPCSettings::SetFrameTimeout(300ms);
    ASSERT_TRUE(ServeHere());
    COrluneIPCMessage ping;
    ping.Set("ping", "");
    const std::string strFrame = orlune::ipc::EncodeFrame(1, ping);
    // Whole frames further apart than the frame time-out: each is answered.
    CRawClient patient(SocketPath());
    for (int i = 0; i < 2; ++i) {
        patient.Send(strFrame);
        ASSERT_TRUE(patient.ReadFrame().has_value()) << i;
        const auto until = std::chrono::steady_clock::now() + 500ms;
        RunMainLoopUntil([&] { return std::chrono::steady_clock::now() >= until; });
    }
    // A frame announced as 64 KiB, one byte per 50 ms: closed long before it
    // is whole or the peer is idle.
    COrluneLogCapture capture;
    CRawClient trickle(SocketPath());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(trickle.WaitForClose(15s, std::string("\x00\x01\x00\x00", 4) + std::string(400, 'x'), 50ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(capture.CountContaining("WARNING", "a frame did not arrive whole within 300 ms"), 1u);
    patient.Send(strFrame);
    EXPECT_TRUE(patient.ReadFrame().has_value());
}

TEST_F(IPCTest, RefusedPeerIsDisconnectedAndItsLaterMessagesAreNotHandled) {
    ASSERT_TRUE(ServeHere());
    COrluneIPCMessage refuse;
    refuse.Set("refuse", "");
    COrluneIPCMessage ping;
    ping.Set("ping", "");
    CRawClient client(SocketPath());
    client.Send(orlune::ipc::EncodeFrame(1, refuse) + orlune::ipc::EncodeFrame(2, ping));
    EXPECT_TRUE(client.WaitForClose());
    EXPECT_FALSE(client.ReadFrame(1s).has_value());
    EXPECT_EQ(m_requests.size(), 1u);
    EXPECT_TRUE(RunMainLoopUntil([&] { return m_nPeerErrors == 1; }));
}

TEST_F(IPCTest, RefusedConnectionsAreLoggedAFewAtATime) {
    COrluneIPCSettings::SetMaxPeersPerUid(1);
    ASSERT_TRUE(ServeHere());
    COrluneLogCapture capture;
    CRawClient admitted(SocketPath());
    for (int i = 0; i < 30; ++i) {
        CRawClient refused(SocketPath());
        // One that stays open ends the case: the others would each wait as long.
        ASSERT_TRUE(refused.WaitForClose(5s)) << i;
    }
    EXPECT_EQ(capture.CountContaining("WARNING", "new connection of uid"), kLimitedLinesPerPeriod);
}

// A run folder that others may change is refused before anything is made in
// it: a link planted where the socket goes never makes root change its target.
TEST_F(IPCTest, RunFolderThatOthersMayChangeIsRefused) {
    const std::filesystem::path target = m_folder / "root-only";
    std::ofstream(target) << "secret";
    ::chmod(target.c_str(), 0600);
    struct CCase {
        const char* pszName;
        mode_t nMode;
        bool bLinkToFolder;
        std::optional<uid_t> owner;
    };
    std::vector<CCase> cases{{"group-writable", 0775, false, std::nullopt},
                             {"writable by others", 0757, false, std::nullopt},
                             {"sticky and world-writable", 01777, false, std::nullopt},
                             {"a link to a sound folder", 0755, true, std::nullopt}};
    if (::getuid() == 0) {
        cases.push_back({"owned by another user", 0755, false, 65534});
    }
    int nCase = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.pszName);
        const std::filesystem::path folder = m_folder / ("run" + std::to_string(nCase++));
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), testCase.nMode);
        if (testCase.owner) {
            ASSERT_EQ(::chown(folder.c_str(), *testCase.owner, *testCase.owner), 0);
        }
        std::filesystem::path runDir = folder;
        if (testCase.bLinkToFolder) {
            ::chmod(folder.c_str(), 0755);
            runDir = folder.string() + "-link";
            std::filesystem::create_directory_symlink(folder, runDir);
        } else {
            std::filesystem::create_symlink(target, folder / kService);
        }
        COrluneIPCSettings::SetRunDirectory(runDir.string());
        COrluneLogCapture capture;
        EXPECT_FALSE(ServeHere());
        EXPECT_EQ(capture.CountContaining("ERROR", "refused"), 1u);
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
    }
    // A sound folder: the socket is made there, open to every user.
    const std::filesystem::path sound = m_folder / "sound";
    std::filesystem::create_directory(sound);
    ::chmod(sound.c_str(), 0755);
    COrluneIPCSettings::SetRunDirectory(sound.string());
    ASSERT_TRUE(ServeHere());
    struct stat info {};
    ASSERT_EQ(::lstat((sound / kService).c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(SendSync("ping", ""), std::optional<std::string>("echo"));
}

// A refusal made off the main thread holds as one made on it: the peer is
// closed, and what it sent after the refused message is not handled, though
// the main thread reads it before the refusal's hop to the main thread runs.
TEST_F(IPCTest, RefusalFromAnotherThreadClosesThePeerAndItsLaterMessagesAreNotHandled) {
    ASSERT_TRUE(ServeHere());
    COrluneIPCMessage refuse;
    refuse.Set("refuse-off-main", "");
    COrluneIPCMessage ping;
    ping.Set("ping", "");
    const struct {
        const char* pszName;
        std::string strBytes;
    } kCases[] = {
        {"the refused message alone", orlune::ipc::EncodeFrame(1, refuse)},
        {"a message behind it", orlune::ipc::EncodeFrame(1, refuse) + orlune::ipc::EncodeFrame(2, ping)},
    };
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        m_requests.clear();
        m_nPeerErrors = 0;
        CRawClient client(SocketPath());
        client.Send(testCase.strBytes);
        EXPECT_TRUE(client.WaitForClose());
        EXPECT_FALSE(client.ReadFrame(1s).has_value());
        EXPECT_EQ(m_requests.size(), 1u);
        EXPECT_TRUE(RunMainLoopUntil([&] { return m_nPeerErrors == 1; }));
    }
}

// The socket gets its mode from a mask set in a thread that does not share
// its mask with the process: the process's mask is as it was, so what root
// makes later is not open to everyone.
TEST_F(IPCTest, ListeningLeavesTheProcessUmaskAlone) {
    const mode_t nBefore = ::umask(022);
    const bool bServing = ServeHere();
    const mode_t nAfter = ::umask(nBefore);
    ASSERT_TRUE(bServing);
    EXPECT_EQ(nAfter, 022u);
    struct stat info {};
    ASSERT_EQ(::lstat(SocketPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
}

// Several other users together fill the pool of other users' connections,
// each within its own cap; the preferred user, counted in a pool of its own,
// is answered all the same.
TEST_F(IPCTest, OtherUsersTogetherFillingThePoolDoNotCrowdOutThePreferredUser) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to run the slow peers as other users";
    }
    const std::string strProblem = ServeWhereAnotherUserReaches();
    if (!strProblem.empty()) {
        GTEST_SKIP() << "no place for the slow peers of other users: " << strProblem;
    }
    COrluneIPCSettings::SetMaxPeers(4);
    COrluneIPCSettings::SetMaxPeersPerUid(2);
    // The slow peers hold their places for the whole case.
    COrluneIPCSettings::SetFrameTimeout(10min);
    COrluneIPCSettings::SetPeerIdleTimeout(10min);
    const uid_t nSelf = ::getuid();
    // Served here directly, to see how many peers it holds.
    const auto pListener =
        COrluneIPCListener::Open(kService, AnswerEcho, nullptr, [nSelf](uid_t nUid) { return nUid == nSelf; });
    ASSERT_TRUE(pListener);
    std::vector<std::unique_ptr<CChildProcess>> users;
    for (const uid_t nUid : {65534u, 60001u, 60002u}) {
        users.push_back(std::make_unique<CChildProcess>());
        ASSERT_TRUE(users.back()->Start(
            {m_otherUser->PeerProgram().string(), "slow", m_otherUser->Path().string(), kService, "2", "100"}, nUid));
        std::optional<std::string> line;
        ASSERT_TRUE(RunMainLoopUntil([&] { return (line = users.back()->ReadLine(5ms)).has_value(); }));
        ASSERT_EQ(*line, "ready");
    }
    // Six connections of three users, two each, against a pool of four.
    ASSERT_TRUE(RunMainLoopUntil([&] { return pListener->GetPeerCount() == 4; }));
    EXPECT_EQ(SendSync("ping", "", 5s), std::optional<std::string>("echo"));
}

// A user who connects and closes without pause gets a few turns of the
// event loop's time, not all of it: the preferred user is answered and a
// timer fires while the flood goes on.
TEST_F(IPCTest, AnotherUsersConnectionFloodHoldsUpNeitherTheLoopNorThePreferredUser) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to run the flooder as uid 65534";
    }
    const std::string strProblem = ServeWhereAnotherUserReaches();
    if (!strProblem.empty()) {
        GTEST_SKIP() << "no place for the flooder of uid 65534: " << strProblem;
    }
    const uid_t nSelf = ::getuid();
    ASSERT_TRUE(ServeHere([nSelf](uid_t nUid) { return nUid == nSelf; }));
    CChildProcess flooder;
    ASSERT_TRUE(
        flooder.Start({m_otherUser->PeerProgram().string(), "flood", m_otherUser->Path().string(), kService}, 65534));
    ASSERT_EQ(flooder.ReadLine(), std::optional<std::string>("flooding"));
    CKillWatchdog watchdog(flooder.GetPid(), 30s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendSync("ping", "", 5s), std::optional<std::string>("echo"));
    const auto answered = std::chrono::steady_clock::now() - start;
    bool bFired = false;
    const auto timer = orlune::COrluneMainQueue::After(100, [&] { bFired = true; });
    EXPECT_TRUE(RunMainLoopUntil([&] { return bFired; }, 10s));
    EXPECT_FALSE(watchdog.Fired()) << "the loop stood still until the flooder was killed";
    std::printf("answered beside the flooder in %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(answered).count()));
}

// Connections are counted per user over time as well as at once: a user
// who opens and closes them one after the other is refused once its budget
// for the period is spent; the preferred user has a larger budget.
TEST_F(IPCTest, NewConnectionsOfAUserArePacedOverTimeThePreferredUserAtALargerBudget) {
    COrluneIPCSettings::SetConnectsPerUid(3, 10min);
    COrluneIPCSettings::SetConnectsOfPreferredUid(6);
    const struct {
        const char* pszName;
        bool bPreferred;
        int nAdmitted;
    } kCases[] = {{"another user", false, 3}, {"the preferred user", true, 6}};
    COrluneIPCMessage ping;
    ping.Set("ping", "");
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        const uid_t nSelf = ::getuid();
        ASSERT_TRUE(ServeHere([&](uid_t nUid) { return testCase.bPreferred && nUid == nSelf; }));
        m_nPeerErrors = 0;
        for (int i = 0; i < 8; ++i) {
            {
                CRawClient client(SocketPath());
                ASSERT_TRUE(client.Connected());
                client.Send(orlune::ipc::EncodeFrame(1, ping));
                if (i < testCase.nAdmitted) {
                    EXPECT_TRUE(client.ReadFrame().has_value()) << i;
                } else {
                    EXPECT_TRUE(client.WaitForClose()) << i;
                    EXPECT_FALSE(client.ReadFrame(0ms).has_value()) << i;
                }
            }
            // Gone before the next: the cap on connections at once plays no part.
            const int nEnded = std::min(i + 1, testCase.nAdmitted);
            ASSERT_TRUE(RunMainLoopUntil([&] { return m_nPeerErrors == nEnded; })) << i;
        }
        XPCManager::CancelService(kService);
    }
}

// The process the service watches (the student application) has four places
// of its own, no more, and they are not taken from its user's share: another
// process of the same user still gets the whole pool beside them.
TEST_F(IPCTest, TheWatchedProcessHasFourPlacesBesideTheWholeShareOfItsUser) {
    COrluneIPCSettings::SetMaxPeers(3);
    COrluneIPCSettings::SetMaxPeersPerUid(4);
    const uid_t nSelf = ::getuid();
    pid_t nWatched = -1;
    COrluneLogCapture capture;
    const auto pListener = COrluneIPCListener::Open(
        kService, AnswerEcho, nullptr, [nSelf](uid_t nUid) { return nUid == nSelf; },
        [&nWatched](pid_t nPid) { return nPid == nWatched; });
    ASSERT_TRUE(pListener);
    // Six silent connections, each made again when closed. Its pid is known
    // before the main loop turns, so before its first connection is taken.
    CChildProcess watched;
    ASSERT_TRUE(watched.Start({ORLUNE_IPC_PEER, "hold", m_folder.string(), kService, "6", "1"}));
    nWatched = watched.GetPid();
    // Each connection made is reported; the seventh is one refused and made again.
    std::optional<std::string> line;
    ASSERT_TRUE(RunMainLoopUntil([&] {
        line = watched.ReadLine(10ms);
        return line == std::optional<std::string>("made 7");
    }));
    EXPECT_EQ(pListener->GetPeerCount(), 4u);
    // This process, of the same user: the whole pool of three.
    std::vector<std::unique_ptr<CRawClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<CRawClient>(SocketPath()));
        ASSERT_TRUE(clients.back()->Connected());
    }
    COrluneIPCMessage ping;
    ping.Set("ping", "");
    for (int i = 0; i < 3; ++i) {
        clients[static_cast<std::size_t>(i)]->Send(orlune::ipc::EncodeFrame(1, ping));
        EXPECT_TRUE(clients[static_cast<std::size_t>(i)]->ReadFrame().has_value()) << i;
    }
    EXPECT_TRUE(clients[3]->WaitForClose());
    EXPECT_EQ(pListener->GetPeerCount(), 7u);
    watched.Kill();
    EXPECT_GE(capture.CountContaining("WARNING", "4 peers of the watched process connected already"), 1u);
}

// The preferred user's own program holds two hundred connections and makes
// each again as soon as it is closed, as a pupil's reconnect loop does: the
// listener takes no more of them than the user's budget for the period, and
// refuses every other try before it counts a single peer, however many the
// loop makes; another program of the user is refused with them, while the
// process the service watches connects and is answered all the same.
TEST_F(IPCTest, APreferredUsersReconnectLoopIsTakenOnlyWithinItsBudgetAndSparesTheWatchedProcess) {
    constexpr std::size_t kBudget = 40;
    constexpr long kTries = 4000;
    // A period so long that nothing refills while the case runs.
    COrluneIPCSettings::SetConnectsPerUid(30, 100h);
    COrluneIPCSettings::SetConnectsOfPreferredUid(kBudget);
    COrluneIPCSettings::SetPeerIdleTimeout(10min);
    // Room in the pool for every connection of the loop: only the budget refuses.
    COrluneIPCSettings::SetMaxPeers(256);
    const uid_t nSelf = ::getuid();
    pid_t nWatched = -1;
    pid_t nLoop = -1;
    std::size_t nLoopEnded = 0;
    const auto pListener = COrluneIPCListener::Open(
        kService, AnswerEcho, [&](const COrluneIPCPeer& peer) { nLoopEnded += peer.GetPid() == nLoop ? 1 : 0; },
        [nSelf](uid_t nUid) { return nUid == nSelf; }, [&nWatched](pid_t nPid) { return nPid == nWatched; });
    ASSERT_TRUE(pListener);
    CChildProcess loop;
    ASSERT_TRUE(loop.Start({ORLUNE_IPC_PEER, "hold", m_folder.string(), kService, "200", "1000"}));
    nLoop = loop.GetPid();
    CKillWatchdog watchdog(loop.GetPid(), 120s);
    std::optional<std::string> line;
    ASSERT_TRUE(RunMainLoopUntil(
        [&] {
            line = loop.ReadLine(10ms);
            return line == std::optional<std::string>("made " + std::to_string(kTries));
        },
        60s))
        << "the loop's last word: " << line.value_or("none");
    EXPECT_EQ(pListener->GetPeerCount(), kBudget);
    EXPECT_EQ(nLoopEnded, 0u);
    // Another program of the same user shares the spent budget.
    CRawClient other(SocketPath());
    ASSERT_TRUE(other.Connected());
    EXPECT_TRUE(other.WaitForClose());
    // The watched process is not counted against it.
    CChildProcess application;
    ASSERT_TRUE(application.Start(
        {ORLUNE_IPC_PEER, "send", m_folder.string(), kService, "ping", "", "5000", std::to_string(::getuid())}));
    nWatched = application.GetPid();
    ASSERT_TRUE(RunMainLoopUntil([&] { return (line = application.ReadLine(10ms)).has_value(); }, 30s));
    EXPECT_EQ(*line, "reply echo");
    EXPECT_EQ(application.Wait(), std::optional<int>(0));
    EXPECT_TRUE(RunMainLoopUntil([&] { return pListener->GetPeerCount() == kBudget; }));
    EXPECT_EQ(nLoopEnded, 0u);
    EXPECT_FALSE(watchdog.Fired());
    loop.Kill();
}

// With a folder on the way to the run folder that another user owns, that
// user can swap the run folder (or a folder above it) for a link between
// any check and the socket's making: refused, and what the link names is
// never touched, however the swap is timed.
TEST_F(IPCTest, RunFolderBelowAnotherUsersFolderIsRefusedWhateverItsOwnerSwaps) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to own folders as uid 65534";
    }
    const std::string strProblem = ServeWhereAnotherUserReaches();
    if (!strProblem.empty()) {
        GTEST_SKIP() << "no place for the swapper of uid 65534: " << strProblem;
    }
    const struct {
        const char* pszName;
        const char* pszBelow;    // the run folder, below the other user's folder
        const char* pszSwapped;  // the name the other user swaps
    } kCases[] = {{"the run folder itself", "run", "run"}, {"a folder above it", "sub/run", "sub"}};
    int nCase = 0;
    for (const auto& testCase : kCases) {
        SCOPED_TRACE(testCase.pszName);
        const std::filesystem::path base = m_otherUser->Path() / ("case" + std::to_string(nCase++));
        const std::filesystem::path attacker = base / "attacker";
        std::filesystem::create_directories(attacker / testCase.pszBelow);
        ASSERT_EQ(::chown(attacker.c_str(), 65534, 65534), 0);
        // The link leads to a folder of root's whose run folder holds a file of root's.
        const std::filesystem::path linkTarget = base / "decoy";
        const std::filesystem::path decoy = std::string(testCase.pszSwapped) == "run" ? linkTarget : linkTarget / "run";
        std::filesystem::create_directories(decoy);
        std::ofstream(decoy / kService) << "secret";
        for (const auto& folder : {base, linkTarget, decoy}) {
            ::chmod(folder.c_str(), 0755);
        }
        ::chmod((attacker / "sub").c_str(), 0755);
        ::chmod((attacker / testCase.pszBelow).c_str(), 0755);

        COrluneIPCSettings::SetRunDirectory((attacker / testCase.pszBelow).string());
        EXPECT_FALSE(ServeHere()) << "before the swap";
        XPCManager::CancelService(kService);

        CChildProcess swapper;
        ASSERT_TRUE(swapper.Start(
            {m_otherUser->PeerProgram().string(), "swap", attacker.string(), testCase.pszSwapped, linkTarget.string()},
            65534));
        ASSERT_EQ(swapper.ReadLine(), std::optional<std::string>("swapping"));
        int nServed = 0;
        for (int i = 0; i < 300; ++i) {
            if (ServeHere()) {
                ++nServed;
                XPCManager::CancelService(kService);
            }
        }
        swapper.Kill();
        EXPECT_EQ(nServed, 0);
        struct stat info {};
        ASSERT_EQ(::lstat((decoy / kService).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "root's file was replaced";
        EXPECT_FALSE(std::filesystem::exists(decoy / (std::string(kService) + ".lock"))) << "root made a file there";
    }
}

}  // namespace

// The daemon takes a copy silent for a minute for stuck: the application
// speaks six times in that minute, so a late turn of its loop is forgiven.
TEST(DaemonHeartbeatTest, TheApplicationSpeaksToTheDaemonEveryTenSeconds) {
    const COrluneDaemonHeartbeat heartbeat;
    EXPECT_EQ(heartbeat.GetInterval(), 10s);
}
