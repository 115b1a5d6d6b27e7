// Qt before Xlib: Xlib defines macros (Bool, Status) that Qt headers refuse.
#include "OrluneQtTestLoop.h"
#include "queue/OrluneNotificationCenter.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "CX11InputInjector.h"
#include "queue/OrluneMainQueue.h"
#include "QSMBlockInput.h"
#include "QSMRemoteControl.h"
#include "TestXSession.h"
#include "XvfbServer.h"

namespace orlune {

namespace {

const std::string kBusyLine = "The keyboard or the pointer is grabbed by another client; the input lock retries";
const std::string kRetakenLine = "The input lock took the keyboard and the pointer again";

// The lock's window: the one viewable, override-redirect, input-only window.
::Window FindLockWindow(Platform::X11Connection& connection) {
    ::Window rootReturn = 0;
    ::Window parent = 0;
    ::Window* pChildren = nullptr;
    unsigned nChildren = 0;
    if (XQueryTree(connection.Get(), connection.Root(), &rootReturn, &parent, &pChildren, &nChildren) == 0) {
        return 0;
    }
    ::Window lockWindow = 0;
    for (unsigned i = 0; i < nChildren; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(connection.Get(), pChildren[i], &attributes) != 0 && attributes.c_class == InputOnly &&
            attributes.override_redirect && attributes.map_state == IsViewable) {
            lockWindow = pChildren[i];
        }
    }
    XFree(pChildren);
    return lockWindow;
}

// A test window reads its input; a third client (an injector of its own)
// types, clicks, moves and scrolls; the lock runs in between.
class InputLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::TestXSession::Name().empty()) {
            if (test::XvfbServer::FindProgram().empty()) {
                GTEST_SKIP() << "skipped: " << test::TestXSession::Error();
            }
            FAIL() << test::TestXSession::Error();
        }
        m_pWindow = std::make_unique<test::TestWindow>();
        ASSERT_TRUE(m_pWindow->IsReady());
        m_pOther = std::make_unique<CX11InputInjector>(test::TestXSession::Name());
        m_nA = XKeysymToKeycode(m_pWindow->Get(), XK_a);
        m_nMarker = XKeysymToKeycode(m_pWindow->Get(), XK_z);
        ASSERT_TRUE(m_pOther->MoveTo(50, 50));
        m_pWindow->Drain();
    }
    void TearDown() override {
        QSMBlockInput::sharedInstance()->stop();
        RunMainLoopUntil([] { return QSMBlockInput::sharedInstance()->getState() == 0; });
    }

    bool StartLock() {
        QSMBlockInput::sharedInstance()->start();
        return RunMainLoopUntil([] { return QSMBlockInput::sharedInstance()->getState() == 2; });
    }

    // A key, a click, a motion and a wheel click from the third client.
    void PostEverything(int nMoveTo) {
        m_pOther->Key(m_nA, true, {});
        m_pOther->Key(m_nA, false, {});
        m_pOther->Button(1, true);
        m_pOther->Button(1, false);
        m_pOther->MoveTo(nMoveTo, nMoveTo);
        m_pOther->Button(4, true);
        m_pOther->Button(4, false);
    }

    void PressMarker() {
        m_pOther->Key(m_nMarker, true, {});
        m_pOther->Key(m_nMarker, false, {});
    }

    // The first input the window reads is the marker.
    void ExpectMarkerFirst() {
        auto events = m_pWindow->InputUntilKey(m_nMarker);
        ASSERT_TRUE(events.has_value()) << "the marker never arrived";
        EXPECT_TRUE(events->empty()) << events->size() << " events got through, first type " << events->front().type;
    }

    void ExpectEverythingArrives() {
        auto events = m_pWindow->InputUntilKey(m_nMarker);
        ASSERT_TRUE(events.has_value());
        std::vector<int> types;
        for (const XEvent& event : *events) {
            types.push_back(event.type);
        }
        const std::vector<int> expected = {KeyPress,     KeyRelease,  ButtonPress,  ButtonRelease,
                                           MotionNotify, ButtonPress, ButtonRelease};
        EXPECT_EQ(types, expected);
    }

    std::unique_ptr<test::TestWindow> m_pWindow;
    std::unique_ptr<CX11InputInjector> m_pOther;
    unsigned m_nA = 0;
    unsigned m_nMarker = 0;
};

TEST_F(InputLockTest, WhileLockedNothingReachesTheWindowAndAfterStopEverythingDoes) {
    ASSERT_TRUE(StartLock());
    PostEverything(60);
    QSMBlockInput::sharedInstance()->stop();
    EXPECT_EQ(QSMBlockInput::sharedInstance()->getState(), 0);
    PressMarker();
    ExpectMarkerFirst();

    PostEverything(70);
    PressMarker();
    ExpectEverythingArrives();
}

TEST_F(InputLockTest, StopThenStartGrabsAfresh) {
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(StartLock()) << "round " << round;
        PostEverything(60 + round);
        QSMBlockInput::sharedInstance()->stop();
        PressMarker();
        ExpectMarkerFirst();
    }
}

TEST_F(InputLockTest, StopWhenStoppedDoesNothing) {
    test::LogLines log;
    QSMBlockInput::sharedInstance()->stop();
    EXPECT_EQ(QSMBlockInput::sharedInstance()->getState(), 0);
    EXPECT_EQ(log.Count(), 0U);
    PostEverything(61);
    PressMarker();
    ExpectEverythingArrives();
}

TEST_F(InputLockTest, AForeignGrabKeepsTheLockStartingUntilItIsReleased) {
    Platform::X11Connection foreign(test::TestXSession::Name());
    ASSERT_EQ(XGrabKeyboard(foreign.Get(), foreign.Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    foreign.SyncAndCheck();
    test::LogLines log;
    QSMBlockInput::sharedInstance()->start();
    ASSERT_TRUE(RunMainLoopUntil([&] { return log.Contains(kBusyLine); }));
    EXPECT_EQ(QSMBlockInput::sharedInstance()->getState(), 1);

    XUngrabKeyboard(foreign.Get(), CurrentTime);
    foreign.SyncAndCheck();
    ASSERT_TRUE(RunMainLoopUntil([] { return QSMBlockInput::sharedInstance()->getState() == 2; }));
    PostEverything(62);
    QSMBlockInput::sharedInstance()->stop();
    PressMarker();
    ExpectMarkerFirst();
}

TEST_F(InputLockTest, AStopBeforeTheGrabTookLeavesInputFree) {
    Platform::X11Connection foreign(test::TestXSession::Name());
    ASSERT_EQ(XGrabPointer(foreign.Get(), foreign.Root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              GrabSuccess);
    foreign.SyncAndCheck();
    test::LogLines log;
    QSMBlockInput::sharedInstance()->start();
    ASSERT_TRUE(RunMainLoopUntil([&] { return log.Contains(kBusyLine); }));
    QSMBlockInput::sharedInstance()->stop();
    EXPECT_EQ(QSMBlockInput::sharedInstance()->getState(), 0);
    XUngrabPointer(foreign.Get(), CurrentTime);
    foreign.SyncAndCheck();

    PostEverything(63);
    PressMarker();
    ExpectEverythingArrives();
}

// A pupil's client unmaps every window it can find (the lock's own, where it
// has one) and grabs at once: the lock keeps the keyboard and the pointer.
TEST_F(InputLockTest, AClientThatUnmapsWindowsAndGrabsGetsNeitherDevice) {
    ASSERT_TRUE(StartLock());
    Platform::X11Connection pupil(test::TestXSession::Name());
    ASSERT_TRUE(pupil.IsOpen());
    if (const ::Window lockWindow = FindLockWindow(pupil); lockWindow != 0) {
        XUnmapWindow(pupil.Get(), lockWindow);
    }
    EXPECT_EQ(XGrabKeyboard(pupil.Get(), pupil.Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    EXPECT_EQ(XGrabPointer(pupil.Get(), pupil.Root(), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                           CurrentTime),
              AlreadyGrabbed);
    XSync(pupil.Get(), False);
    EXPECT_EQ(QSMBlockInput::sharedInstance()->getState(), 2);
    PostEverything(64);
    QSMBlockInput::sharedInstance()->stop();
    PressMarker();
    ExpectMarkerFirst();
}

// The grabs end without the lock letting go (as a server breaking grabs
// does): the application hears of it and the lock holds again.
TEST_F(InputLockTest, AGrabThatEndsIsReportedAndTakenAgain) {
    int nLost = 0;
    auto pToken = COrluneNotificationCenter::defaultCenter()->addObserver(
        QString::fromLatin1(QSMBlockInput::kInputLockLost), QSMBlockInput::sharedInstance().get(),
        [&nLost](const COrluneNotification&) { ++nLost; });
    ASSERT_TRUE(StartLock());
    test::LogLines log;
    QSMBlockInput::sharedInstance()->DropGrabsForTesting();
    ASSERT_TRUE(RunMainLoopUntil([&] { return nLost == 1 && log.Contains(kRetakenLine); }));
    EXPECT_EQ(QSMBlockInput::sharedInstance()->getState(), 2);
    Platform::X11Connection pupil(test::TestXSession::Name());
    EXPECT_EQ(XGrabKeyboard(pupil.Get(), pupil.Root(), False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    PostEverything(65);
    QSMBlockInput::sharedInstance()->stop();
    PressMarker();
    ExpectMarkerFirst();
    EXPECT_EQ(nLost, 1);
}

TEST_F(InputLockTest, RemoteControlKeysAreDroppedWhileLocked) {
    ASSERT_TRUE(StartLock());
    QSMRemoteControl::sharedInstance()->keyHandleWinScanCode(30, true, true, false, false);
    QSMRemoteControl::sharedInstance()->keyHandleWinScanCode(30, false, true, false, false);
    QSMBlockInput::sharedInstance()->stop();
    PressMarker();
    ExpectMarkerFirst();
}

TEST_F(InputLockTest, AWheelFromAnotherThreadIsPostedOnTheMainQueue) {
    std::thread([] { QSMRemoteControl::sharedInstance()->mouseWheel(100); }).join();
    // The queue runs in order: once this has run, so has the wheel.
    bool bQueued = false;
    COrluneMainQueue::Post([&bQueued] { bQueued = true; });
    ASSERT_TRUE(RunMainLoopUntil([&] { return bQueued; }));
    PressMarker();
    auto events = m_pWindow->InputUntilKey(m_nMarker);
    ASSERT_TRUE(events.has_value());
    ASSERT_EQ(events->size(), 20U);
    for (std::size_t i = 0; i < events->size(); ++i) {
        EXPECT_EQ((*events)[i].type, i % 2 == 0 ? ButtonPress : ButtonRelease);
        EXPECT_EQ((*events)[i].xbutton.button, 4U);
    }
}

}  // namespace

}  // namespace orlune
