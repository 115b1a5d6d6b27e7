#include <gtest/gtest.h>

#include <unistd.h>

#include "app/AppFixture.h"
#include "OrluneDBusMock.h"
#include "OrluneQtTestLoop.h"
#include "system/StudentPowerWatcher.h"

using namespace orlune;

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c1";

class StudentPowerTest : public testing::Test {
protected:
    void SetUp() override {
        // The mock's sessions take their display from its environment.
        const char* pDisplay = std::getenv("DISPLAY");
        m_savedDisplay = pDisplay ? std::optional<std::string>(pDisplay) : std::nullopt;
        ::setenv("DISPLAY", ":42", 1);
        if (!m_bus.Start("logind", kLogind)) {
            GTEST_SKIP() << m_bus.Why();
        }
        ASSERT_TRUE(m_bus.Call(kLogind, kManagerPath, kMock, "AddSession", "ssusb", "c1", "seat0",
                               static_cast<std::uint32_t>(::getuid()), "student", 1));
        m_fixture.WriteMachineFile(0, true);
    }
    void TearDown() override {
        m_fixture.m_pDelegate.reset();
        if (m_savedDisplay) {
            ::setenv("DISPLAY", m_savedDisplay->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }

    CStudentAppDelegate& Launch() {
        auto setup = m_fixture.Setup();
        setup.bFollowPower = true;
        setup.bFileLogging = true;
        setup.strDisplay = QStringLiteral(":42");
        CStudentAppDelegate& delegate = m_fixture.Launch(std::move(setup));
        EXPECT_TRUE(GetOrluneLogger()->IsLoggingStarted());
        return delegate;
    }

    // The termination steps ran: the core stopped, logging stopped, the loop asked to end.
    void ExpectTerminated(CStudentAppDelegate& delegate) {
        ASSERT_TRUE(RunMainLoopUntil([&] { return delegate.hasTerminated(); }));
        EXPECT_TRUE(delegate.isShuttingDown());
        EXPECT_EQ(m_fixture.m_nQuits, 1);
        const auto entries = m_fixture.m_spJournal->Peek();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "core.Stop"), 1);
        EXPECT_FALSE(GetOrluneLogger()->IsLoggingStarted());
    }

    bool EmitManagerSignal(const char* pszName, bool bValue) {
        return m_bus.Call(kLogind, kManagerPath, kMock, "EmitSignal", "sssav", "org.freedesktop.login1.Manager",
                          pszName, "b", 1, "b", bValue ? 1 : 0);
    }

    test::COrluneDBusMock m_bus;
    CAppFixture m_fixture;
    std::optional<std::string> m_savedDisplay;
};

TEST_F(StudentPowerTest, PrepareForShutdownRunsTheTerminationSteps) {
    CStudentAppDelegate& delegate = Launch();
    // Going back (false) is no reason to quit; type 0 refuses a plain quit.
    ASSERT_TRUE(EmitManagerSignal("PrepareForShutdown", false));
    EXPECT_FALSE(delegate.requestQuit());
    ASSERT_TRUE(EmitManagerSignal("PrepareForShutdown", true));
    ExpectTerminated(delegate);
}

TEST_F(StudentPowerTest, OurSessionClosingRunsTheTerminationSteps) {
    CStudentAppDelegate& delegate = Launch();
    ASSERT_TRUE(m_bus.Call(kLogind, kSessionPath, kMock, "UpdateProperties", "sa{sv}", "org.freedesktop.login1.Session",
                           1, "State", "s", "closing"));
    ExpectTerminated(delegate);
}

TEST_F(StudentPowerTest, OurSessionRemovedRunsTheTerminationSteps) {
    CStudentAppDelegate& delegate = Launch();
    ASSERT_TRUE(m_bus.Call(kLogind, kManagerPath, kMock, "EmitSignal", "sssav", "org.freedesktop.login1.Manager",
                           "SessionRemoved", "so", 2, "s", "c1", "o", kSessionPath));
    ExpectTerminated(delegate);
}

TEST_F(StudentPowerTest, TheWatcherFollowsTheSessionOfItsDisplayOnly) {
    int nCalls = 0;
    CStudentPowerWatcher other([&] { ++nCalls; });
    ASSERT_TRUE(other.Start(QStringLiteral(":7")));
    EXPECT_TRUE(other.SessionPath().isEmpty());
    CStudentPowerWatcher ours([&] { ++nCalls; });
    ASSERT_TRUE(ours.Start(QStringLiteral(":42")));
    EXPECT_EQ(ours.SessionPath(), QString::fromLatin1(kSessionPath));
}

}  // namespace
