#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

#include <X11/Xlib.h>

#include <functional>
#include <thread>

#include "CX11InputGrab.h"
#include "X11Connection.h"
#include "TestXSession.h"

namespace orlune {

namespace {

// Without a display the grab thread ends at once with a log line; stop
// still returns and nothing ever reports the grab as held.
TEST(InputGrabTest, WithoutADisplayItLogsAndNeverHolds) {
    test::LogLines log;
    std::atomic<bool> bHeld{false};
    {
        CX11InputGrab grab(":65000");
        ASSERT_TRUE(grab.Start([&bHeld] { bHeld.store(true); }));
        EXPECT_FALSE(grab.Start([] {})) << "one object serves one start";
        grab.Stop();
        EXPECT_FALSE(grab.IsHeld());
    }
    EXPECT_FALSE(bHeld.load());
    EXPECT_TRUE(log.Contains("The input lock could not open the X display"));
}

// Counts what the grab thread reports and lets the test wait for it.
class GrabReports {
public:
    std::function<void()> OnHeld() {
        return [this] { Add(m_nHeld); };
    }
    std::function<void()> OnLost() {
        return [this] { Add(m_nLost); };
    }
    bool WaitForLost(int nLost) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_nLost >= nLost; });
    }
    bool WaitForHeld() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_nHeld >= 1; });
    }

private:
    void Add(int& nCount) {
        {
            std::lock_guard lock(m_mutex);
            ++nCount;
        }
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nHeld = 0;
    int m_nLost = 0;
};

bool DevicesTakenByOthers() {
    Platform::X11Connection other(test::TestXSession::Name());
    const bool bKeyboard =
        XGrabKeyboard(other.Get(), other.Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime) == AlreadyGrabbed;
    const bool bPointer = XGrabPointer(other.Get(), other.Root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                       None, None, CurrentTime) == AlreadyGrabbed;
    XUngrabPointer(other.Get(), CurrentTime);
    XUngrabKeyboard(other.Get(), CurrentTime);
    XSync(other.Get(), False);
    return bKeyboard && bPointer;
}

// Each of the two ways of noticing a lost grab works alone: the probe finds a
// loss whose events never came, and the ungrab's events tell of a loss with
// the probe off. Either way the loss is reported once and the grabs held again.
struct LossCase {
    const char* pName;
    CX11InputGrab::Drop drop;
    bool bProbe;
};

void PrintTo(const LossCase& loss, std::ostream* pOut) {
    *pOut << loss.pName;
}

class InputGrabLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(InputGrabLossTest, ALossIsNoticedAndTheGrabsTakenAgain) {
    if (test::TestXSession::Name().empty()) {
        GTEST_SKIP() << "skipped: " << test::TestXSession::Error();
    }
    GrabReports reports;
    CX11InputGrab grab(test::TestXSession::Name());
    ASSERT_TRUE(grab.Start(reports.OnHeld(), reports.OnLost()));
    ASSERT_TRUE(reports.WaitForHeld());
    grab.ProbeForTesting(GetParam().bProbe);
    for (int nLoss = 1; nLoss <= 2; ++nLoss) {
        grab.DropGrabsForTesting(GetParam().drop);
        ASSERT_TRUE(reports.WaitForLost(nLoss)) << "loss " << nLoss << " went unnoticed";
        // The thread reports the loss before it grabs again; the other
        // client's try then tells whether the grabs came back.
        bool bTaken = false;
        for (int nTry = 0; nTry < 200 && !bTaken; ++nTry) {
            bTaken = grab.IsHeld() && DevicesTakenByOthers();
            if (!bTaken) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        EXPECT_TRUE(bTaken) << "loss " << nLoss << ": the grabs were not taken again";
    }
    grab.Stop();
}

INSTANTIATE_TEST_SUITE_P(Ways, InputGrabLossTest,
                         ::testing::Values(LossCase{"UnheardFoundByTheProbe", CX11InputGrab::Drop::Unheard, true},
                                           LossCase{"HeardWithTheProbeOff", CX11InputGrab::Drop::Heard, false}),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return info.param.pName; });

}  // namespace

}  // namespace orlune
