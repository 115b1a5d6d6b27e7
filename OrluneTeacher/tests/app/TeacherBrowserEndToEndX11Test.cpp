// The add-students sidebar end to end: the teacher's start-up runs in this
// process on a computer (network namespace) of its own and a private X
// server; three more computers of the lab each run Debian's avahi-daemon
// with the workstation record a student computer publishes, and the
// teacher's computer runs one of its own, which the teacher's network
// browser asks over a private system bus. The teacher works the window as a
// teacher would: through the X server's pointer and the menus.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AvahiDaemonLab.h"
#include "OrluneCollectionView.h"
#include "OrluneLogCapture.h"
#include "OrluneNetnsLab.h"
#include "OrluneQtTestLoop.h"
#include "OrluneSavedEnvironment.h"
#include "app/LoopbackTeacherCore.h"
#include "app/TeacherAppDelegate.h"
#include "app/TeacherComputer.h"
#include "app/TeacherEndToEndMain.h"
#include "app/TeacherPreferences.h"
#include "browser/NetworkBrowserViewController.h"
#include "hub/FakeTeacherCore.h"
#include "hub/TeacherNotifications.h"
#include "mainwindow/TeacherMainWindowController.h"
#include "settings/OrlunePlistDictionary.h"

using namespace orlune;

namespace {

namespace tn = teacher_notifications;

// Before anything in this process uses D-Bus: the teacher's network browser
// reaches its Avahi daemon over the system bus, which here is a private one.
const bool g_bPrivateSystemBus = test::CPrivateSystemBus::PointThisProcessAtIt();

// Why the suite cannot run here (empty: it can), found before the tests.
std::string g_strSetUpError;

constexpr auto kWatchdog = std::chrono::seconds(30);
constexpr unsigned kTeacherHost = 0;
constexpr const char* kTeacherName = "orlune-teacher";
// The computers beside the teacher's, on hosts 1, 2 and 3.
const std::vector<std::string> kComputers{"orlune-lab-a", "orlune-lab-b", "orlune-lab-c"};

// A student computer's workstation record, as Avahi publishes it from a
// service file: under the host name, IPv4 only.
constexpr const char* kWorkstationService =
    "<?xml version=\"1.0\" standalone='no'?>\n"
    "<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
    "<service-group>\n"
    "  <name replace-wildcards=\"yes\">%h</name>\n"
    "  <service protocol=\"ipv4\">\n"
    "    <type>_workstation._tcp</type>\n"
    "    <port>9</port>\n"
    "  </service>\n"
    "</service-group>\n";

class TeacherBrowserEndToEndTest : public testing::Test, protected test::CTeacherComputer {
protected:
    void SetUp() override {
        if (!g_strSetUpError.empty())
            GTEST_SKIP() << g_strSetUpError;
        ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
        if (const std::string strMissing = test::AvahiLabMissing(); !strMissing.empty())
            GTEST_SKIP() << strMissing;
        ASSERT_TRUE(g_bPrivateSystemBus);
        m_folder = test::MakeTempFolder("orlune-teacher-browser-e2e-");
        ASSERT_FALSE(m_folder.empty());
        m_environment.Save({"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"});
        ::setenv("HOME", (m_folder / "home").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        std::filesystem::create_directories(m_folder / "home/.config/zelto");

        m_upLab = std::make_unique<COrluneNetnsLab>(1 + static_cast<unsigned>(kComputers.size()));
        if (!m_upLab->IsReady())
            GTEST_SKIP() << m_upLab->GetReason();

        // The teacher's computer publishes nothing; the others publish a
        // workstation record each. Every daemon has a bus of its own.
        const auto none = m_folder / "no-services";
        const auto workstation = m_folder / "workstation-services";
        ASSERT_TRUE(std::filesystem::create_directory(none));
        ASSERT_TRUE(std::filesystem::create_directory(workstation));
        std::ofstream(workstation / "workstation.service") << kWorkstationService;
        m_upTeacherBus = std::make_unique<test::CPrivateSystemBus>();
        ASSERT_TRUE(m_upTeacherBus->Start());
        m_upTeacherDaemon = std::make_unique<test::CAvahiDaemon>();
        ASSERT_TRUE(m_upTeacherDaemon->Start(m_upLab->GetNamespaceFd(kTeacherHost), kTeacherName, none,
                                             m_upTeacherBus->Address()))
            << m_upTeacherDaemon->Output();
        for (std::size_t n = 0; n < kComputers.size(); ++n) {
            m_vecBuses.push_back(std::make_unique<test::CPrivateSystemBus>(kComputers[n]));
            ASSERT_TRUE(m_vecBuses.back()->Start());
            m_vecDaemons.push_back(std::make_unique<test::CAvahiDaemon>());
            ASSERT_TRUE(m_vecDaemons.back()->Start(m_upLab->GetNamespaceFd(static_cast<unsigned>(n + 1)), kComputers[n],
                                                   workstation, m_vecBuses.back()->Address()))
                << m_vecDaemons.back()->Output();
        }

        // The pointer that clicks, as the teacher's hand: its connection is
        // opened here, before this thread leaves the X server's network
        // namespace.
        SetUpTeacherComputer();
        ASSERT_FALSE(HasFatalFailure());
        StoreTheClassroom();
        ASSERT_FALSE(HasFatalFailure());
        EnterTeacherHost(m_upLab->GetNamespaceFd(kTeacherHost));
    }

    void TearDown() override {
        TearDownTeacherComputer();
        m_vecDaemons.clear();
        m_upTeacherDaemon.reset();
        m_vecBuses.clear();
        m_upTeacherBus.reset();
        m_upLab.reset();
        m_environment.Restore();
        if (!HasFailure() && !m_folder.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_folder, error);
        }
    }

    // Analytics off, and the default classroom with the first computer in
    // it, as a teacher who dragged it in before left it.
    void StoreTheClassroom() {
        COrlunePlistDictionary dict;
        dict.SetBool(CTeacherPreferences::kAnalyticsDisabled, true);
        std::ofstream(CTeacherPreferences::DefaultPath(), std::ios::binary) << dict.ToXml();
        CFakeCore core;
        auto spHub = TeacherClassroomManager::Create(core.Dependencies(CTeacherPreferences::DefaultPath()));
        const QString strId = spHub->newClassroom(QStringLiteral("Lab 4"), false, {}, {}, true, false, true);
        ASSERT_FALSE(strId.isEmpty());
        QVariantMap mapStudent{{QStringLiteral("StudentName"), QString::fromStdString(kComputers[0])},
                               {QStringLiteral("StudentIP"), QVariant::fromValue<uint>(COrluneNetnsLab::GetAddress(1))},
                               {QStringLiteral("StudentIsAddedByTeacher"), true}};
        ASSERT_TRUE(spHub->addStudentToClassroom(strId, mapStudent));
        ASSERT_TRUE(spHub->saveClassroomToStorage(strId));
        spHub->uninit();
    }

    void Launch() {
        TeacherAppDelegate::CSettings settings = MakeLoopbackTeacherSettings();
        settings.bFileLogging = true;
        settings.strLogFolder = (m_folder / "teacher-log").string();
        LaunchTeacher(std::move(settings));
    }

    std::shared_ptr<NetworkBrowserViewController> Browser() const {
        return std::dynamic_pointer_cast<NetworkBrowserViewController>(Window()->getBrowserViewController());
    }
    // The computers the sidebar lists, by name, sorted.
    std::vector<std::string> Listed() const {
        std::vector<std::string> vecNames;
        for (const QVariantMap& machine : Browser()->shownMachines())
            vecNames.push_back(machine.value(tn::kMachineHostName).toString().toStdString());
        std::sort(vecNames.begin(), vecNames.end());
        return vecNames;
    }
    bool WaitListed(const std::vector<std::string>& vecExpected) {
        return RunMainLoopUntil([&] { return Listed() == vecExpected; }, kWatchdog);
    }
    static std::string Names(const std::vector<std::string>& vecNames) {
        std::string strText;
        for (const std::string& strName : vecNames)
            strText += (strText.empty() ? "" : ", ") + strName;
        return "{" + strText + "}";
    }

    // Stops the daemon of computer n (0-based) as a shutdown would, and
    // waits until the sidebar lists what remains; how long that took.
    std::chrono::milliseconds LeaveAndWait(std::size_t n, const std::vector<std::string>& vecRemaining) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(m_vecDaemons.at(n)->Stop()) << kComputers[n];
        EXPECT_TRUE(WaitListed(vecRemaining))
            << kComputers[n] << " left the network; listed " << Names(Listed()) << ", expected " << Names(vecRemaining);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    // Answers the next confirmation that comes up with the button titled
    // strButton, clicked through the X server; true once it was.
    void AnswerNextConfirmation(const QString& strButton) {
        auto* pLook = new QTimer(Window());
        QObject::connect(pLook, &QTimer::timeout, [this, pLook, strButton] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox || !pBox->isVisible())
                return;
            for (QAbstractButton* pButton : pBox->buttons()) {
                if (pButton->text() == strButton && pButton->isVisible()) {
                    pLook->stop();
                    pLook->deleteLater();
                    m_bAnswered = true;
                    Click(pButton);
                    return;
                }
            }
        });
        pLook->start(50);
    }

    std::filesystem::path m_folder;
    test::CSavedEnvironment m_environment;
    std::unique_ptr<COrluneNetnsLab> m_upLab;
    std::unique_ptr<test::CPrivateSystemBus> m_upTeacherBus;
    std::unique_ptr<test::CAvahiDaemon> m_upTeacherDaemon;
    std::vector<std::unique_ptr<test::CPrivateSystemBus>> m_vecBuses;
    std::vector<std::unique_ptr<test::CAvahiDaemon>> m_vecDaemons;
    bool m_bAnswered = false;
};

// The sidebar lists the computers on the network but the classroom's own
// student and the teacher's computer. The teacher removes the student from
// the classroom (Students > Remove from Classroom): its computer is listed
// again, and after that every computer that leaves the network leaves the
// list, as one did before the removal, without the sidebar being opened
// again.
TEST_F(TeacherBrowserEndToEndTest, AfterARemovalEveryComputerThatLeavesTheNetworkLeavesTheList) {
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(RunMainLoopUntil([&] { return Window()->IsClassroomStarted(); }, kWatchdog))
        << Window()->windowTitle().toStdString();
    ASSERT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == 1; }, kWatchdog))
        << Grid()->model()->rowCount();
    ASSERT_TRUE(Browser());

    QWidget* pAddStudents = Window()->toolbarButton(ToolbarItemId::eAddStudents);
    ASSERT_NE(pAddStudents, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return pAddStudents->isVisible() && pAddStudents->isEnabled(); }, kWatchdog));
    // The window is the active one, as on a desktop once it came up (no
    // window manager here does it).
    Window()->activateWindow();
    ASSERT_TRUE(RunMainLoopUntil([&] { return QApplication::activeWindow() == Window(); }, kWatchdog));
    ASSERT_FALSE(Window()->isAddStudentsActive());
    Click(pAddStudents);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Window()->isAddStudentsActive(); }, kWatchdog));
    ASSERT_TRUE(WaitListed({kComputers[1], kComputers[2]})) << Names(Listed());

    // Without a removal, a computer that leaves is gone from the list.
    const auto before = LeaveAndWait(2, {kComputers[1]});

    // The student, selected in the grid, is removed for good.
    const QRect cell = Grid()->visualRect(Grid()->model()->index(0, 0));
    ClickAt(Grid()->viewport()->mapToGlobal(cell.center()));
    ASSERT_TRUE(RunMainLoopUntil([&] { return Grid()->selectionIndexes() == QList<int>{0}; }, kWatchdog));
    QAction* pRemove = Window()->menuItem(MenuItemId::eRemoveUsers);
    ASSERT_NE(pRemove, nullptr);
    ASSERT_TRUE(RunMainLoopUntil([&] { return pRemove->isEnabled(); }, kWatchdog));
    AnswerNextConfirmation(QStringLiteral("Remove"));
    pRemove->trigger();
    ASSERT_TRUE(m_bAnswered);
    ASSERT_TRUE(RunMainLoopUntil([&] { return Grid()->model()->rowCount() == 0; }, kWatchdog));
    ASSERT_TRUE(Window()->isAddStudentsActive());
    // Its computer comes back to the list.
    ASSERT_TRUE(WaitListed({kComputers[0], kComputers[1]})) << Names(Listed());

    // The removed student's computer leaves the network, then another one.
    const auto removed = LeaveAndWait(0, {kComputers[1]});
    const auto other = LeaveAndWait(1, {});
    RecordProperty("LeftBeforeTheRemovalMs", static_cast<int>(before.count()));
    RecordProperty("RemovedLeftMs", static_cast<int>(removed.count()));
    RecordProperty("OtherLeftMs", static_cast<int>(other.count()));
    EXPECT_TRUE(QuitTeacher());
}

}  // namespace

int main(int argc, char** argv) {
    return test::RunTeacherEndToEndTests(argc, argv, g_strSetUpError);
}
