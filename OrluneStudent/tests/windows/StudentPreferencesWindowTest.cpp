#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QRadioButton>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DebconfStartupChoices.h"
#include "OrluneChildProcess.h"
#include "OrluneDBusMock.h"
#include "helper/OrluneHelperManager.h"
#include "ipc/OrluneIPCListener.h"
#include "ipc/OrluneIPCSettings.h"
#include "processes/OrluneInstalledPaths.h"
#include "OrluneLogCapture.h"
#include "settings/OrluneMachineFile.h"
#include "queue/OrluneMainQueue.h"
#include "OrluneQtTestLoop.h"
#include "OrluneUnixSocketListens.h"
#include "windows/StudentPreferencesWindowController.h"
#include "ipc/XPCManager.h"

using namespace std::chrono_literals;

namespace orlune {
namespace {

// Answers the helper manager's installation as the test says; may hold the
// answer until released, as an administrator prompt would.
class CFakeInstaller : public IOrluneHelperInstaller {
public:
    EResult Install(const std::string&) override {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_nCalls;
        m_changed.wait_for(lock, 30s, [&] { return !m_bHold; });
        return m_result;
    }
    void Answer(EResult result) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_result = result;
    }
    void Hold(bool bHold) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bHold = bHold;
        m_changed.notify_all();
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_nCalls;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    EResult m_result = EResult::Cancelled;
    bool m_bHold = false;
    int m_nCalls = 0;
};

// A service in this process that records what it is sent. It is opened
// outside XPCManager's table, so the code under test cancelling the name
// does not close it.
class CFakeService {
public:
    using Answer = std::function<void(const COrluneIPCMessage&, const std::shared_ptr<COrluneIPCReply>&)>;

    bool Open(const std::string& strService, Answer answer) {
        m_answer = std::move(answer);
        m_requests.clear();
        m_pListener = COrluneIPCListener::Open(
            strService,
            [this](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& pReply,
                   const COrluneIPCPeer&) {
                m_requests.push_back(request);
                if (!request.Has("marker") && m_answer) {
                    m_answer(request, pReply);
                } else {
                    pReply->Send(request);
                }
            },
            nullptr);
        return m_pListener != nullptr;
    }
    void Close() {
        if (m_pListener) {
            m_pListener->Close();
            m_pListener.reset();
        }
    }
    // The keys of every request, in order of arrival.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& request : m_requests) {
            keys.push_back(request.Entries().empty() ? "" : request.Entries().begin()->first);
        }
        return keys;
    }
    const std::vector<COrluneIPCMessage>& Requests() const { return m_requests; }

private:
    std::shared_ptr<COrluneIPCListener> m_pListener;
    Answer m_answer;
    std::vector<COrluneIPCMessage> m_requests;
};

COrluneIPCMessage Response(const std::string& strResponse) {
    COrluneIPCMessage message;
    message.Set("response", strResponse);
    return message;
}

class PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = test::MakeTempFolder("orlune-prefs-");
        ASSERT_FALSE(m_folder.empty());
        ::chmod(m_folder.c_str(), 0755);
        COrluneIPCSettings::SetRunDirectory(m_folder.string());
        COrluneIPCSettings::SetServerUid(::getuid());
        COrluneMachineFile::SetPathPrefix(m_folder.string());
        m_pInstaller = std::make_shared<CFakeInstaller>();
        OrluneHelperManager::SharedInstance().Reset();
        OrluneHelperManager::SharedInstance().SetInstaller(m_pInstaller);
        ASSERT_TRUE(m_daemon.Open(kStudentDaemonService, [](const COrluneIPCMessage&, const auto& pReply) {
            pReply->Send(COrluneIPCMessage());
        }));
    }

    void TearDown() override {
        m_pInstaller->Hold(false);
        m_pWindow.reset();
        m_helper.Close();
        m_daemon.Close();
        XPCManager::CancelService(kStudentHelperService);
        XPCManager::CancelService(kStudentDaemonService);
        OrluneHelperManager::SharedInstance().Reset();
        COrluneMachineFile::SetPathPrefix("");
        COrluneIPCSettings::Reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    void WriteStartupType(int nType) {
        const std::filesystem::path file = COrluneMachineFile::GetPath();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "<key>StartupType</key><integer>"
                            << nType << "</integer>\n</dict>\n</plist>\n";
    }

    // A helper in the carried version that answers a change as told.
    void OpenCurrentHelper(CFakeService::Answer change) {
        ASSERT_TRUE(m_helper.Open(kStudentHelperService, [change](const COrluneIPCMessage& request,
                                                                  const std::shared_ptr<COrluneIPCReply>& pReply) {
            if (request.Has("getHelperVersion")) {
                pReply->Send(Response(kStudentHelperVersion));
            } else if (request.Has("changeStartupPreferences") && change) {
                change(request, pReply);
            }
        }));
    }

    void MakeWindow(CStudentHelperController::Limits helperLimits = {}) {
        m_pWindow = std::make_unique<CStudentPreferencesWindowController>(nullptr, helperLimits);
        m_pWindow->setStartupTypeChangedCallback([this] { ++m_nTypeChanged; });
        m_pWindow->show();
        m_pWindow->windowDidPresent();
    }

    int CheckedTag() const { return m_pWindow->radioGroup()->checkedId(); }
    bool RadiosEnabled() const {
        for (auto* pRadio : m_pWindow->radioGroup()->buttons()) {
            if (!pRadio->isEnabled()) {
                return false;
            }
        }
        return true;
    }
    void Click(int nTag) { m_pWindow->radioGroup()->button(nTag)->click(); }

    // Sends a marker to a fake service and waits until it arrived: whatever
    // the code under test sent before it has arrived as well.
    void Flush(CFakeService& service, const std::string& strService) {
        const std::size_t nBefore = service.Requests().size();
        ASSERT_TRUE(XPCManager::SendMessage("marker", "marker", strService, false, nullptr));
        ASSERT_TRUE(RunMainLoopUntil(
            [&] { return service.Requests().size() > nBefore && service.Requests().back().Has("marker"); }));
    }

    std::filesystem::path m_folder;
    std::shared_ptr<CFakeInstaller> m_pInstaller;
    CFakeService m_helper;
    CFakeService m_daemon;
    std::unique_ptr<CStudentPreferencesWindowController> m_pWindow;
    int m_nTypeChanged = 0;
};

TEST_F(PreferencesWindowTest, ShowsTheTypeOfTheMachineFileOrZeroWithoutOne) {
    MakeWindow();
    EXPECT_EQ(m_pWindow->startupMode(), 1);
    EXPECT_EQ(CheckedTag(), 1);
    EXPECT_EQ(m_pWindow->radioGroup()->buttons().size(), 3);
    m_pWindow.reset();

    WriteStartupType(2);
    MakeWindow();
    EXPECT_EQ(m_pWindow->startupMode(), 3);
    EXPECT_EQ(CheckedTag(), 3);
    EXPECT_EQ(m_pWindow->helperController()->startupPreferenceType(), 2);
}

// The preferences say what each startup type does in the words of the
// package's question, which the administrator answered at installation.
TEST_F(PreferencesWindowTest, EachStartupChoiceSaysWhatHappensInThePackagesWords) {
    const auto debconf = test::DebconfStartupChoices();
    ASSERT_EQ(debconf.size(), 3u) << "no startup-type question in " << ORLUNE_STUDENT_TEMPLATES;
    MakeWindow();
    QStringList shown;
    for (const QLabel* pLabel : m_pWindow->findChildren<QLabel*>())
        shown << pLabel->text();
    for (int nType = 0; nType < 3; ++nType) {
        // Tags count the types from one.
        const QAbstractButton* pRadio = m_pWindow->radioGroup()->button(nType + 1);
        ASSERT_NE(pRadio, nullptr) << nType;
        EXPECT_EQ(pRadio->text().toStdString(), debconf[nType].first) << nType;
        EXPECT_TRUE(shown.contains(QString::fromStdString(debconf[nType].second)))
            << nType << ": no text says \"" << debconf[nType].second << "\"";
    }
    for (const QAbstractButton* pRadio : m_pWindow->radioGroup()->buttons())
        EXPECT_FALSE(pRadio->text().contains(QStringLiteral("before"), Qt::CaseInsensitive))
            << pRadio->text().toStdString();
    for (const QString& strText : shown)
        EXPECT_FALSE(strText.contains(QStringLiteral("before"), Qt::CaseInsensitive)) << strText.toStdString();
}

TEST_F(PreferencesWindowTest, ClickingTheTypeInForceSendsNothing) {
    WriteStartupType(1);
    OpenCurrentHelper(nullptr);
    MakeWindow();
    Click(2);
    EXPECT_FALSE(m_pWindow->isWaitingForHelper());
    Flush(m_helper, kStudentHelperService);
    EXPECT_EQ(m_helper.Keys(), std::vector<std::string>{"marker"});
    EXPECT_EQ(m_pInstaller->Calls(), 0);
}

TEST_F(PreferencesWindowTest, AChangeWaitsWithoutBlockingThenTellsTheDaemon) {
    WriteStartupType(1);
    std::shared_ptr<COrluneIPCReply> pHeld;
    std::optional<std::string> sentValue;
    OpenCurrentHelper([&](const COrluneIPCMessage& request, const std::shared_ptr<COrluneIPCReply>& pReply) {
        sentValue = request.Get("changeStartupPreferences");
        pHeld = pReply;
    });
    MakeWindow();
    Click(3);
    // The radios wait for the answer, and the main loop goes on meanwhile.
    EXPECT_TRUE(m_pWindow->isWaitingForHelper());
    EXPECT_FALSE(RadiosEnabled());
    bool bTimerRan = false;
    COrluneMainQueue::After(50, [&] { bTimerRan = true; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return pHeld != nullptr && bTimerRan; }));
    EXPECT_EQ(sentValue, "2");
    EXPECT_EQ(m_pWindow->startupMode(), 2);
    EXPECT_EQ(m_daemon.Requests().size(), 0u);

    pHeld->Send(Response("succeded"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_pWindow->isWaitingForHelper(); }));
    EXPECT_EQ(m_pWindow->startupMode(), 3);
    EXPECT_EQ(CheckedTag(), 3);
    EXPECT_TRUE(RadiosEnabled());
    EXPECT_EQ(m_nTypeChanged, 1);
    EXPECT_EQ(m_pWindow->helperController()->startupPreferenceType(), 2);
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_daemon.Requests().empty(); }));
    EXPECT_EQ(m_daemon.Requests().front().Get("reloadPreferences"), "reloadPreferences");
    EXPECT_EQ(m_helper.Keys(), (std::vector<std::string>{"getHelperVersion", "changeStartupPreferences"}));
    EXPECT_EQ(m_pInstaller->Calls(), 0);

    // A second change in the same showing goes straight to the helper.
    pHeld.reset();
    Click(1);
    ASSERT_TRUE(RunMainLoopUntil([&] { return pHeld != nullptr; }));
    EXPECT_EQ(sentValue, "0");
    pHeld->Send(Response("succeded"));
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pWindow->startupMode() == 1; }));
    EXPECT_EQ(m_helper.Keys(),
              (std::vector<std::string>{"getHelperVersion", "changeStartupPreferences", "changeStartupPreferences"}));
    EXPECT_EQ(m_nTypeChanged, 2);
}

TEST_F(PreferencesWindowTest, EveryFailedAnswerShowsTheTypeInForceAndLeavesTheDaemonAlone) {
    const struct {
        const char* name;
        std::optional<COrluneIPCMessage> answer;  // none: never answers
    } cases[] = {
        {"refused", Response("failed")},
        {"no response", COrluneIPCMessage({"other"}, {"succeded"})},
        {"no answer", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStartupType(0);
        COrluneIPCSettings::SetAsyncReplyTimeout(300ms);
        std::vector<std::shared_ptr<COrluneIPCReply>> held;
        OpenCurrentHelper([&](const COrluneIPCMessage&, const std::shared_ptr<COrluneIPCReply>& pReply) {
            if (c.answer) {
                pReply->Send(*c.answer);
            } else {
                held.push_back(pReply);
            }
        });
        MakeWindow();
        Click(2);
        ASSERT_TRUE(RunMainLoopUntil([&] { return !m_pWindow->isWaitingForHelper(); }));
        EXPECT_EQ(m_pWindow->startupMode(), 1);
        EXPECT_EQ(CheckedTag(), 1);
        EXPECT_TRUE(RadiosEnabled());
        EXPECT_EQ(m_nTypeChanged, 0);
        EXPECT_EQ(m_pWindow->helperController()->startupPreferenceType(), 0);
        Flush(m_daemon, kStudentDaemonService);
        EXPECT_EQ(m_daemon.Keys(), std::vector<std::string>{"marker"});

        m_pWindow.reset();
        m_helper.Close();
        XPCManager::CancelService(kStudentHelperService);
        m_daemon.Close();
        ASSERT_TRUE(m_daemon.Open(kStudentDaemonService, nullptr));
        OrluneHelperManager::SharedInstance().Reset();
        OrluneHelperManager::SharedInstance().SetInstaller(m_pInstaller);
    }
}

TEST_F(PreferencesWindowTest, CancellingTheAdministratorPromptLeavesTheFileAndTheChoice) {
    // No helper answers: the manager counts it as not installed and installs.
    m_pInstaller->Answer(IOrluneHelperInstaller::EResult::Cancelled);
    MakeWindow();
    Click(3);
    EXPECT_TRUE(m_pWindow->isWaitingForHelper());
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_pWindow->isWaitingForHelper(); }));
    EXPECT_EQ(m_pInstaller->Calls(), 1);
    EXPECT_EQ(CheckedTag(), 1);
    EXPECT_EQ(m_pWindow->startupMode(), 1);
    EXPECT_FALSE(std::filesystem::exists(COrluneMachineFile::GetPath()));
    EXPECT_FALSE(m_pWindow->helperController()->isInstalled());
}

TEST_F(PreferencesWindowTest, AnInstallationThatNeverEndsCountsAsFailure) {
    m_pInstaller->Hold(true);
    MakeWindow({.installWait = 200ms});
    Click(2);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pInstaller->Calls() == 1; }));
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_pWindow->isWaitingForHelper(); }));
    EXPECT_EQ(CheckedTag(), 1);
    EXPECT_TRUE(RadiosEnabled());
    // Installed after all: nothing is sent for the given-up change, but the
    // window's client removes the helper when the window closes.
    ASSERT_TRUE(m_helper.Open(kStudentHelperService, nullptr));
    m_pInstaller->Answer(IOrluneHelperInstaller::EResult::Installed);
    m_pInstaller->Hold(false);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pWindow->helperController()->isInstalled(); }));
    m_pWindow->close();
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_helper.Keys().empty(); }));
    EXPECT_EQ(m_helper.Keys(), std::vector<std::string>{"cleanAndKill"});
}

TEST_F(PreferencesWindowTest, ClosingAfterAChangeRemovesTheHelperAndWithoutOneSendsNothing) {
    WriteStartupType(1);
    OpenCurrentHelper([](const COrluneIPCMessage&, const std::shared_ptr<COrluneIPCReply>& pReply) {
        pReply->Send(Response("succeded"));
    });
    MakeWindow();
    m_pWindow->close();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pWindow->helperController() == nullptr; }));
    Flush(m_helper, kStudentHelperService);
    EXPECT_EQ(m_helper.Keys(), std::vector<std::string>{"marker"});

    // The next showing makes a new client, which installs on its first change.
    m_pWindow->show();
    m_pWindow->windowDidPresent();
    ASSERT_NE(m_pWindow->helperController(), nullptr);
    Click(1);
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pWindow->startupMode() == 1 && !m_pWindow->isWaitingForHelper(); }));
    m_pWindow->close();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_helper.Keys().back() == "cleanAndKill"; }));
    EXPECT_EQ(m_helper.Keys(),
              (std::vector<std::string>{"marker", "getHelperVersion", "changeStartupPreferences", "cleanAndKill"}));
}

TEST_F(PreferencesWindowTest, ClosingWhileWaitingShowsTheTypeInForceAgain) {
    std::shared_ptr<COrluneIPCReply> pHeld;
    OpenCurrentHelper(
        [&](const COrluneIPCMessage&, const std::shared_ptr<COrluneIPCReply>& pReply) { pHeld = pReply; });
    MakeWindow();
    Click(3);
    ASSERT_TRUE(RunMainLoopUntil([&] { return pHeld != nullptr; }));
    m_pWindow->close();
    ASSERT_TRUE(RunMainLoopUntil([&] { return m_pWindow->helperController() == nullptr; }));
    EXPECT_FALSE(m_pWindow->isWaitingForHelper());
    EXPECT_TRUE(RadiosEnabled());
    EXPECT_EQ(CheckedTag(), 1);
    // The late answer changes nothing.
    pHeld->Send(Response("succeded"));
    Flush(m_helper, kStudentHelperService);
    EXPECT_EQ(m_pWindow->startupMode(), 1);
    EXPECT_EQ(m_nTypeChanged, 0);
}

TEST_F(PreferencesWindowTest, ToolbarItemsSelectTheirPageAndTitleTheWindow) {
    MakeWindow();
    const auto& items = m_pWindow->toolbarItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->data().toInt(), 100);
    EXPECT_EQ(m_pWindow->windowTitle(), items[0]->text());
    EXPECT_TRUE(items[0]->isChecked());
    items[1]->trigger();
    EXPECT_EQ(items[1]->data().toInt(), 101);
    EXPECT_EQ(m_pWindow->tabView()->currentIndex(), 1);
    EXPECT_EQ(m_pWindow->windowTitle(), items[1]->text());
    EXPECT_FALSE(items[1]->text().isEmpty());
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[0]->isChecked());
}

// The real helper program, started by socket activation on the first
// connection and asking a mock polkit on a private bus; this test program is
// its "installed student application".
class PreferencesWithRealHelperTest : public PreferencesWindowTest {
protected:
    static constexpr const char* kSocketActivate = "/usr/bin/systemd-socket-activate";
    static constexpr const char* kChangeAction = "com.zelto.orlune.studenthelper.change-preferences";

    void SetUp() override {
        PreferencesWindowTest::SetUp();
        if (::access(kSocketActivate, X_OK) != 0) {
            GTEST_SKIP() << "systemd-socket-activate missing";
        }
        // The helper serves only the console user's copy of the application:
        // this test's user holds the active graphical session of seat0.
        if (!m_bus.Start("logind", "org.freedesktop.login1") ||
            !m_bus.AddTemplate(ORLUNE_POLKIT_STANDIN, "org.freedesktop.PolicyKit1")) {
            GTEST_SKIP() << m_bus.Why();
        }
        ASSERT_TRUE(m_bus.Call("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
                               "AddSession", "ssusb", "c0", "seat0", ::getuid(), "root", 1));
        ASSERT_TRUE(m_bus.Call("org.freedesktop.login1", "/org/freedesktop/login1/session/c0",
                               "org.freedesktop.DBus.Mock", "UpdateProperties", "sa{sv}",
                               "org.freedesktop.login1.Session", 2, "Type", "s", "x11", "Class", "s", "user"));
        const std::string strSelf = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string strSocket = (m_folder / kStudentHelperService).string();
        ASSERT_TRUE(m_process.Start({kSocketActivate, "-l", strSocket, "-E", "DBUS_SYSTEM_BUS_ADDRESS",
                                     std::string("--fdname=") + kStudentHelperService, ORLUNE_STUDENT_HELPER,
                                     "--run-dir=" + m_folder.string(), "--machine-file-prefix=" + m_folder.string(),
                                     "--student-app=" + strSelf, "--minimum-lifetime-ms=0"}));
        // The activator says nothing when it listens: wait for its socket to listen.
        ASSERT_TRUE(RunMainLoopUntil([&] { return orlune::test::UnixSocketListens(strSocket); }, 20s));
    }
    void TearDown() override {
        m_process.Kill();
        PreferencesWindowTest::TearDown();
    }
    // The helper starts on the first connection; sanitized on a busy machine
    // it may take longer than the manager's usual wait to answer, and would
    // then count as missing and be "installed" again.
    void MakeWindowForTheRealHelper() { MakeWindow({.dWaitToSpawnTime = 60.0}); }
    void AllowChanges() {
        ASSERT_TRUE(m_bus.Call("org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
                               "org.freedesktop.DBus.Mock", "SetAllowed", "as", 1, kChangeAction));
    }

    test::COrluneDBusMock m_bus;
    test::CChildProcess m_process;
};

TEST_F(PreferencesWithRealHelperTest, AChangeReachesTheMachineFileAndTheDaemon) {
    WriteStartupType(0);
    AllowChanges();
    MakeWindowForTheRealHelper();
    Click(3);
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_pWindow->isWaitingForHelper(); }, 30s));
    EXPECT_EQ(m_pWindow->startupMode(), 3);
    EXPECT_EQ(COrluneMachineFile::Load(COrluneMachineFile::GetPath()).GetInteger("StartupType"), 2);
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_daemon.Requests().empty(); }));
    EXPECT_EQ(m_daemon.Keys().front(), "reloadPreferences");
    EXPECT_EQ(m_pInstaller->Calls(), 0);
}

TEST_F(PreferencesWithRealHelperTest, ARefusedChangeLeavesTheFileAndTheChoice) {
    WriteStartupType(1);
    MakeWindowForTheRealHelper();
    Click(1);
    ASSERT_TRUE(RunMainLoopUntil([&] { return !m_pWindow->isWaitingForHelper(); }, 30s));
    EXPECT_EQ(m_pWindow->startupMode(), 2);
    EXPECT_EQ(CheckedTag(), 2);
    EXPECT_EQ(COrluneMachineFile::Load(COrluneMachineFile::GetPath()).GetInteger("StartupType"), 1);
}

}  // namespace
}  // namespace orlune
