#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <functional>
#include <thread>
#include <vector>

#include "CX11InputInjector.h"
#include "QSMRemoteControl.h"
#include "QSMUtilsKeyboard.h"
#include "QSMUtilsMouse.h"
#include "TestXSession.h"
#include "XvfbServer.h"

namespace orlune {

namespace {

class InputInjectionTest : public ::testing::Test {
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
        m_pInjector = std::make_shared<CX11InputInjector>(test::TestXSession::Name());
        m_pKeyboard = std::make_unique<QSMUtilsKeyboard>(m_pInjector);
        m_pMouse = std::make_unique<QSMUtilsMouse>(m_pInjector);
        m_nMarker = XKeysymToKeycode(m_pWindow->Get(), XK_z);
        ASSERT_TRUE(m_pInjector->MoveTo(100, 100));
        m_pWindow->Drain();
    }

    // What the window reads up to a marker key pressed after the action.
    std::vector<XEvent> ReadAfter(const std::function<void()>& action) {
        action();
        m_pInjector->Key(m_nMarker, true, {});
        m_pInjector->Key(m_nMarker, false, {});
        auto events = m_pWindow->InputUntilKey(m_nMarker);
        EXPECT_TRUE(events.has_value()) << "the marker never arrived";
        return events.value_or(std::vector<XEvent>{});
    }

    unsigned ModifiersDown() {
        ::Window root = 0;
        ::Window child = 0;
        int nRootX = 0;
        int nRootY = 0;
        int nX = 0;
        int nY = 0;
        unsigned mask = 0;
        XQueryPointer(m_pWindow->Get(), DefaultRootWindow(m_pWindow->Get()), &root, &child, &nRootX, &nRootY, &nX, &nY,
                      &mask);
        return mask & (ControlMask | ShiftMask | Mod1Mask);
    }

    std::unique_ptr<test::TestWindow> m_pWindow;
    std::shared_ptr<CX11InputInjector> m_pInjector;
    std::unique_ptr<QSMUtilsKeyboard> m_pKeyboard;
    std::unique_ptr<QSMUtilsMouse> m_pMouse;
    unsigned m_nMarker = 0;
};

// One event as the test compares it: type, button or key sym, point.
struct Seen {
    int type;
    unsigned detail;
    int x;
    int y;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << "{" << seen.type << ", " << seen.detail << ", " << seen.x << ", " << seen.y << "}";
}

std::vector<Seen> Describe(const std::vector<XEvent>& events) {
    std::vector<Seen> seen;
    for (const XEvent& event : events) {
        if (event.type == ButtonPress || event.type == ButtonRelease) {
            seen.push_back({event.type, event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root});
        } else if (event.type == MotionNotify) {
            // detail: the buttons held during the motion.
            seen.push_back({event.type, event.xmotion.state & (Button1Mask | Button2Mask | Button3Mask),
                            event.xmotion.x_root, event.xmotion.y_root});
        } else {
            seen.push_back({event.type, event.xkey.keycode, 0, 0});
        }
    }
    return seen;
}

TEST_F(InputInjectionTest, CtrlAGivesAWithControlHeldAndLeavesNoModifierDown) {
    const auto events = ReadAfter([&] {
        EXPECT_TRUE(m_pKeyboard->keyPress(30, {true, false, false}));
        EXPECT_TRUE(m_pKeyboard->keyRelease(30, {true, false, false}));
    });
    std::vector<std::pair<int, KeySym>> keys;
    for (const XEvent& event : events) {
        keys.emplace_back(event.type, m_pWindow->KeySymOf(event));
    }
    const std::vector<std::pair<int, KeySym>> expected = {{KeyPress, XK_Control_L},   {KeyPress, XK_a},
                                                          {KeyRelease, XK_Control_L}, {KeyPress, XK_Control_L},
                                                          {KeyRelease, XK_a},         {KeyRelease, XK_Control_L}};
    EXPECT_EQ(keys, expected);
    ASSERT_EQ(events.size(), expected.size());
    EXPECT_NE(events[1].xkey.state & ControlMask, 0U);
    EXPECT_EQ(events[1].xkey.state & (ShiftMask | Mod1Mask), 0U);
    EXPECT_EQ(ModifiersDown(), 0U);
}

TEST_F(InputInjectionTest, ShiftAndAltArePressedAroundTheKey) {
    const auto events = ReadAfter([&] { m_pKeyboard->keyPress(30, {false, true, true}); });
    ASSERT_EQ(events.size(), 5U);
    EXPECT_EQ(m_pWindow->KeySymOf(events[2]), XK_a);
    EXPECT_EQ(events[2].xkey.state & (ShiftMask | Mod1Mask | ControlMask), ShiftMask | Mod1Mask);
    m_pKeyboard->keyRelease(30);
    EXPECT_EQ(ModifiersDown(), 0U);
}

TEST_F(InputInjectionTest, ScanCodesMapToTheirKeys) {
    struct Case {
        unsigned scan;
        KeySym sym;
    };
    // 72 etc. share their code with keypad keys; the arrow, page and delete keys win.
    const std::vector<Case> cases = {{72, XK_Up},      {80, XK_Down},        {75, XK_Left},   {77, XK_Right},
                                     {73, XK_Prior},   {81, XK_Next},        {83, XK_Delete}, {1, XK_Escape},
                                     {28, XK_Return},  {29, XK_Control_L},   {57, XK_space},  {88, XK_F12},
                                     {71, XK_KP_Home}, {55, XK_KP_Multiply}, {93, XK_Menu}};
    for (const Case& entry : cases) {
        const auto events = ReadAfter([&] {
            m_pKeyboard->keyPress(entry.scan);
            m_pKeyboard->keyRelease(entry.scan);
        });
        ASSERT_EQ(events.size(), 2U) << "scan " << entry.scan;
        EXPECT_EQ(m_pWindow->KeySymOf(events[0]), entry.sym) << "scan " << entry.scan;
    }
}

TEST_F(InputInjectionTest, ScanCodesOutsideTheTablePostNothing) {
    for (const unsigned scan : {56U, 69U, 0U, 300U, 41U, 70U, 84U, 92U}) {
        const auto events = ReadAfter([&] {
            EXPECT_FALSE(m_pKeyboard->keyPress(scan, {true, true, true}));
            EXPECT_FALSE(m_pKeyboard->keyRelease(scan));
        });
        EXPECT_TRUE(events.empty()) << "scan " << scan;
    }
}

TEST_F(InputInjectionTest, MouseMessagesGiveTheirEvents) {
    struct Message {
        int x;
        int y;
        bool left;
        bool right;
        bool middle;
        bool doubleClick;
    };
    struct Case {
        const char* name;
        std::vector<Message> messages;
        std::vector<Seen> expected;
    };
    const unsigned kB1 = Button1Mask;
    const unsigned kB3 = Button3Mask;
    const std::vector<Case> cases = {
        {"press where the pointer is, then drag at the new point, then release",
         {{300, 300, true, false, false, false},
          {300, 300, true, false, false, false},
          {300, 300, false, false, false, false}},
         {{ButtonPress, 1, 100, 100}, {MotionNotify, kB1, 300, 300}, {ButtonRelease, 1, 300, 300}}},
        {"right already down: no second press, a drag",
         {{100, 100, false, true, false, false},
          {200, 200, false, true, false, false},
          {200, 200, false, false, false, false}},
         {{ButtonPress, 3, 100, 100}, {MotionNotify, kB3, 200, 200}, {ButtonRelease, 3, 200, 200}}},
        {"double click: four events, right and middle not looked at",
         {{100, 100, true, true, true, true}},
         {{ButtonPress, 1, 100, 100},
          {ButtonRelease, 1, 100, 100},
          {ButtonPress, 1, 100, 100},
          {ButtonRelease, 1, 100, 100}}},
        {"middle as left, held over three messages, then let go",
         {{100, 100, false, false, true, false},
          {150, 150, false, false, true, false},
          {160, 160, false, false, true, false},
          {160, 160, false, false, false, false}},
         {{ButtonPress, 1, 100, 100},
          {MotionNotify, kB1, 150, 150},
          {MotionNotify, kB1, 160, 160},
          {ButtonRelease, 1, 160, 160}}},
        {"no button: a plain motion", {{120, 130, false, false, false, false}}, {{MotionNotify, 0, 120, 130}}},
    };
    for (const Case& entry : cases) {
        ASSERT_TRUE(m_pInjector->MoveTo(100, 100));
        m_pWindow->Drain();
        const auto events = ReadAfter([&] {
            for (const Message& message : entry.messages) {
                m_pMouse->mouseActionAt(message.x, message.y, message.left, message.right, message.middle,
                                        message.doubleClick);
            }
        });
        EXPECT_EQ(Describe(events), entry.expected) << entry.name;
        EXPECT_EQ(m_pInjector->PressedButtons(), 0U) << entry.name;
    }
}

TEST_F(InputInjectionTest, WheelDeltasBecomeScaledClicks) {
    EXPECT_EQ(QSMUtilsMouse::WheelClicks(100), 10);
    EXPECT_EQ(QSMUtilsMouse::WheelClicks(-3), -2);
    EXPECT_EQ(QSMUtilsMouse::WheelClicks(1), 0);
    EXPECT_EQ(QSMUtilsMouse::WheelClicks(-100000), -10);
    struct Case {
        int delta;
        unsigned button;
        std::size_t clicks;
    };
    for (const Case& entry : std::vector<Case>{{100, 4, 10}, {-3, 5, 2}, {1, 4, 0}}) {
        const auto events = ReadAfter([&] { m_pMouse->mouseWheel(entry.delta); });
        ASSERT_EQ(events.size(), entry.clicks * 2) << "delta " << entry.delta;
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].type, i % 2 == 0 ? ButtonPress : ButtonRelease);
            EXPECT_EQ(events[i].xbutton.button, entry.button);
        }
    }
}

TEST_F(InputInjectionTest, MouseFromFourThreadsNeverSplitsAKey) {
    auto pRemote = QSMRemoteControl::sharedInstance();
    constexpr int kMoves = 50;
    constexpr int kKeys = 40;
    const auto events = ReadAfter([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([pRemote, t] {
                for (int i = 0; i < kMoves; ++i) {
                    pRemote->mouseActionAt(10 + t * 100 + i, 10 + i, false, false, false, false);
                }
            });
        }
        for (int i = 0; i < kKeys; ++i) {
            pRemote->keyHandleWinScanCode(30, true, true, false, false);
            pRemote->keyHandleWinScanCode(30, false, true, false, false);
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    });
    // Every Control press is followed at once by the key and the Control release.
    int nKeyEvents = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].type == KeyPress && m_pWindow->KeySymOf(events[i]) == XK_Control_L) {
            ASSERT_LT(i + 2, events.size());
            EXPECT_EQ(m_pWindow->KeySymOf(events[i + 1]), XK_a) << "at " << i;
            EXPECT_EQ(events[i + 2].type, KeyRelease) << "at " << i;
            EXPECT_EQ(m_pWindow->KeySymOf(events[i + 2]), XK_Control_L) << "at " << i;
            ++nKeyEvents;
        }
    }
    EXPECT_EQ(nKeyEvents, kKeys * 2);
}

}  // namespace

}  // namespace orlune
