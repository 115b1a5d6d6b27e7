#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "helper/OrluneHelperManager.h"
#include "processes/OrluneInstalledPaths.h"
#include "queue/OrluneMainQueue.h"
#include "logging/OrluneSystemLog.h"
#include "OrluneUnixSocketListens.h"
#include "StudentHelperTestSupport.h"

using namespace std::chrono_literals;
using orlune::test::CChildProcess;

namespace {

// Answers as the test says; Install blocks until the test releases it when asked to.
class CFakeInstaller : public IOrluneHelperInstaller {
public:
    EResult Install(const std::string& strIdentifier) override {
        std::unique_lock<std::mutex> lock(m_lock);
        m_calls.push_back(strIdentifier);
        m_changed.notify_all();
        m_changed.wait_for(lock, 30s, [&] { return !m_bHold; });
        EResult result = m_results.empty() ? EResult::Cancelled : m_results.front();
        if (!m_results.empty()) {
            m_results.erase(m_results.begin());
        }
        if (result == EResult::Installed && m_onInstalled) {
            m_onInstalled();
        }
        return result;
    }
    void Answer(std::vector<EResult> results, std::function<void()> onInstalled = nullptr) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_results = std::move(results);
        m_onInstalled = std::move(onInstalled);
    }
    void Hold(bool bHold) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bHold = bHold;
        m_changed.notify_all();
    }
    std::size_t Calls() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    std::vector<EResult> m_results;
    std::function<void()> m_onInstalled;
    bool m_bHold = false;
};

class HelperManagerTest : public CHelperFolderTest {
protected:
    void SetUp() override {
        CHelperFolderTest::SetUp();
        m_pInstaller = std::make_shared<CFakeInstaller>();
        OrluneHelperManager::SharedInstance().Reset();
        OrluneHelperManager::SharedInstance().SetInstaller(m_pInstaller);
        orlune::SetSystemLogSinkForTesting([this](const std::string& strLine) {
            std::lock_guard<std::mutex> lock(m_logLock);
            m_log.push_back(strLine);
        });
    }
    void TearDown() override {
        m_pInstaller->Hold(false);
        orlune::SetSystemLogSinkForTesting(nullptr);
        m_helper.Kill();
        XPCManager::CancelService(orlune::kStudentHelperService);
        OrluneHelperManager::SharedInstance().Reset();
        CHelperFolderTest::TearDown();
    }

    // The real helper, serving this test program as the student application
    // of the user at the console.
    void StartRealHelper() {
        ASSERT_TRUE(StartConsoleOf(m_bus, ::getuid())) << m_bus.Why();
        const std::string strSelf = std::filesystem::read_symlink("/proc/self/exe").string();
        ASSERT_TRUE(m_helper.Start({ORLUNE_STUDENT_HELPER, "--run-dir=" + m_folder.string(),
                                    "--machine-file-prefix=" + m_folder.string(), "--student-app=" + strSelf,
                                    "--minimum-lifetime-ms=0"}));
        const std::string strSocket = (m_folder / orlune::kStudentHelperService).string();
        ASSERT_TRUE(RunMainLoopUntil([&] { return orlune::test::UnixSocketListens(strSocket); }, 20s));
    }

    // The wait after which a helper that has not answered counts as missing:
    // with a real helper it must only ever run out when that helper never
    // answers, which a sanitized helper on a busy machine can take seconds to do.
    static constexpr double kRealHelperWait = 60.0;

    void Check(double dWait = 0.3) {
        OrluneHelperManager::InstallHelperWithIdentifier(
            orlune::kStudentHelperService, [this] { ++m_nInstalled; }, [this] { ++m_nCancelled; }, dWait);
    }

    std::uint64_t Status() const { return OrluneHelperManager::SharedInstance().GetHelperStatus(); }
    bool Logged(const std::string& strLine) {
        std::lock_guard<std::mutex> lock(m_logLock);
        return std::find(m_log.begin(), m_log.end(), strLine) != m_log.end();
    }

    std::shared_ptr<CFakeInstaller> m_pInstaller;
    orlune::test::COrluneDBusMock m_bus;
    CChildProcess m_helper;
    int m_nInstalled = 0;
    int m_nCancelled = 0;
    std::mutex m_logLock;
    std::vector<std::string> m_log;
};

TEST_F(HelperManagerTest, CurrentHelperAnswersOnceAndNothingIsInstalled) {
    StartRealHelper();
    Check(kRealHelperWait);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nInstalled == 1; }));
    EXPECT_EQ(Status(), OrluneHelperManager::eCurrent);
    // Nothing follows the answer.
    bool bMarker = false;
    orlune::COrluneMainQueue::After(600, [&] { bMarker = true; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker; }));
    EXPECT_EQ(m_nInstalled, 1);
    EXPECT_EQ(m_pInstaller->Calls(), 0u);
    EXPECT_TRUE(Logged("configuring helper..."));
    EXPECT_TRUE(Logged("last version: 1.0"));
    EXPECT_TRUE(Logged("installed version: 1.0"));
}

TEST_F(HelperManagerTest, OutdatedHelperIsEndedThenInstalled) {
    StartRealHelper();
    OrluneHelperManager::SharedInstance().SetCarriedVersion("2.0");
    m_pInstaller->Answer({IOrluneHelperInstaller::EResult::Installed});
    Check(kRealHelperWait);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nInstalled == 1; }));
    EXPECT_EQ(Status(), OrluneHelperManager::eCurrent);
    EXPECT_EQ(m_pInstaller->Calls(), 1u);
    // "cleanAndKill" reached the old helper: it ended.
    EXPECT_EQ(m_helper.Wait(), 0);
    EXPECT_TRUE(Logged("updating helper..."));
    EXPECT_TRUE(Logged("helper installation succeded."));
}

TEST_F(HelperManagerTest, MissingHelperIsInstalledAndThenAnswers) {
    m_pInstaller->Answer({IOrluneHelperInstaller::EResult::Installed});
    Check();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nInstalled == 1; }));
    EXPECT_EQ(Status(), OrluneHelperManager::eCurrent);
    EXPECT_TRUE(Logged("installing helper with identifier com.zelto.studenthelper"));
}

TEST_F(HelperManagerTest, RefusedAuthorisationCallsCancelledOnTheMainThreadAndStaysNotInstalled) {
    bool bMain = false;
    m_pInstaller->Answer({IOrluneHelperInstaller::EResult::Cancelled});
    OrluneHelperManager::InstallHelperWithIdentifier(
        orlune::kStudentHelperService, [this] { ++m_nInstalled; },
        [&] {
            bMain = orlune::COrluneMainQueue::IsMainThread();
            ++m_nCancelled;
        },
        0.3);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nCancelled == 1; }));
    EXPECT_TRUE(bMain);
    EXPECT_EQ(Status(), OrluneHelperManager::eNotInstalled);
    EXPECT_EQ(m_nInstalled, 0);
}

TEST_F(HelperManagerTest, FailedInstallationChecksAgain) {
    m_pInstaller->Answer({IOrluneHelperInstaller::EResult::Failed, IOrluneHelperInstaller::EResult::Cancelled});
    Check();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nCancelled == 1; }));
    EXPECT_EQ(m_pInstaller->Calls(), 2u);
    EXPECT_TRUE(Logged("helper installation failed."));
}

// An installation that fails for a cause that stays (no system bus, a masked
// unit) is tried twice in a request, then the request ends as refused; the
// next request tries twice again.
TEST_F(HelperManagerTest, AnInstallationThatKeepsFailingEndsTheRequestAfterTwoTries) {
    m_pInstaller->Answer(std::vector<IOrluneHelperInstaller::EResult>(10, IOrluneHelperInstaller::EResult::Failed));
    Check();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nCancelled == 1; }));
    EXPECT_EQ(m_pInstaller->Calls(), 2u);
    EXPECT_EQ(Status(), OrluneHelperManager::eNotInstalled);
    EXPECT_TRUE(Logged("helper installation failed 2 times; given up until the next request."));
    Check();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nCancelled == 2; }));
    EXPECT_EQ(m_pInstaller->Calls(), 4u);
    EXPECT_EQ(m_nInstalled, 0);
}

TEST_F(HelperManagerTest, AnswerArrivingWhileInstallingIsIgnored) {
    // A helper in this process that answers only when the test says so.
    std::shared_ptr<COrluneIPCReply> pHeld;
    ASSERT_TRUE(XPCManager::ListenForService(
        orlune::kStudentHelperService,
        [&](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& pReply, const COrluneIPCPeer&) {
            if (request.Has("marker")) {
                pReply->Send(request);
            } else {
                pHeld = pReply;
            }
        },
        nullptr));
    m_pInstaller->Hold(true);
    m_pInstaller->Answer({IOrluneHelperInstaller::EResult::Cancelled});
    Check(0.2);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pInstaller->Calls() == 1 && pHeld != nullptr; }));
    COrluneIPCMessage late;
    late.Set("response", "1.0");
    pHeld->Send(late);
    // Replies to asynchronous sends reach the main thread in order: once the
    // marker's has, the late answer has been handled.
    bool bMarker = false;
    ASSERT_TRUE(XPCManager::SendMessage("", "marker", orlune::kStudentHelperService, false,
                                        [&](const COrluneIPCMessage&) { bMarker = true; }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return bMarker; }));
    m_pInstaller->Hold(false);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nCancelled == 1; }));
    EXPECT_EQ(m_nInstalled, 0);
    EXPECT_EQ(Status(), OrluneHelperManager::eNotInstalled);
}

TEST_F(HelperManagerTest, WaitOfZeroCountsAsTwoSecondsAndUninstallWithoutIdentifierSendsNothing) {
    OrluneHelperManager::UninstallHelper();
    EXPECT_FALSE(XPCManager::HasSender(orlune::kStudentHelperService));
    m_pInstaller->Answer({IOrluneHelperInstaller::EResult::Cancelled});
    Check(0);
    EXPECT_EQ(OrluneHelperManager::SharedInstance().GetWaitToSpawnTime(), 2.0);
    EXPECT_EQ(Status(), OrluneHelperManager::eConfiguring);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_nCancelled == 1; }));
}

}  // namespace
