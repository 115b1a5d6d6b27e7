#include <sched.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "CursorCommon.h"
#include "SyntheticScreenFixture.h"

namespace {

using Platform::Cursor;

class CursorCommonTest : public orlune::test::SyntheticScreenFixture {
protected:
    void SetUp() override {
        SyntheticScreenFixture::SetUp();
        m_spScreen->AddDisplay(1, 0, 0, 1920, 1080);
        m_spScreen->AddDisplay(2, 1920, 0, 1280, 1024);
    }
};

struct PositionCase {
    std::int32_t pointerX;
    std::int32_t pointerY;
    std::uint8_t index;
    std::uint16_t x;
    std::uint16_t y;
};

TEST_F(CursorCommonTest, PositionIsRelativeToTheDisplayOrMarkedOutside) {
    const PositionCase cases[] = {
        {100, 50, 0, 100, 50},
        {1919, 1079, 0, 1919, 1079},
        {1920, 10, 0, Cursor::kNotOnDisplay, Cursor::kNotOnDisplay},  // first column of the next display
        {1920, 10, 1, 0, 10},
        {2000, 1030, 1, Cursor::kNotOnDisplay, Cursor::kNotOnDisplay},
        {-1, 0, 0, Cursor::kNotOnDisplay, Cursor::kNotOnDisplay},
        {10, 10, 2, Cursor::kNotOnDisplay, Cursor::kNotOnDisplay},  // no such display
        {10, 10, 255, Cursor::kNotOnDisplay, Cursor::kNotOnDisplay},
    };
    for (const PositionCase& c : cases) {
        m_spScreen->SetPointer(c.pointerX, c.pointerY);
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        EXPECT_TRUE(Cursor::GetPosition(x, y, c.index));
        EXPECT_EQ(x, c.x) << c.pointerX << "," << c.pointerY << " on " << int{c.index};
        EXPECT_EQ(y, c.y) << c.pointerX << "," << c.pointerY << " on " << int{c.index};
    }
}

TEST_F(CursorCommonTest, AnUnreadablePointerIsAFailureWithBothOutputsMarked) {
    m_spScreen->FailPointer(true);
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    EXPECT_FALSE(Cursor::GetPosition(x, y, 0));
    EXPECT_EQ(x, Cursor::kNotOnDisplay);
    EXPECT_EQ(y, Cursor::kNotOnDisplay);
}

TEST_F(CursorCommonTest, ShowChangesTheVisibilityOnlyWhenItDiffers) {
    EXPECT_TRUE(Cursor::Show(true));
    EXPECT_EQ(m_spScreen->GetShowCalls(), 0);
    EXPECT_TRUE(Cursor::Show(false));
    EXPECT_TRUE(Cursor::Show(false));
    EXPECT_EQ(m_spScreen->GetHideCalls(), 1);
    EXPECT_FALSE(m_spScreen->IsPointerShown());
    EXPECT_TRUE(Cursor::Show(true));
    EXPECT_EQ(m_spScreen->GetShowCalls(), 1);
    EXPECT_TRUE(m_spScreen->IsPointerShown());
}

TEST_F(CursorCommonTest, ARefusedChangeIsTriedAgainByTheNextCall) {
    m_spScreen->FailShow(true);
    EXPECT_FALSE(Cursor::Show(false));
    EXPECT_TRUE(Cursor::m_bIsShowing.load());
    m_spScreen->FailShow(false);
    EXPECT_TRUE(Cursor::Show(false));
    EXPECT_EQ(m_spScreen->GetHideCalls(), 2);
    EXPECT_FALSE(Cursor::m_bIsShowing.load());
}

TEST(SystemCommonTest, HardwareThreadsAreAtLeastOneAndCanBeChosen) {
    const std::uint8_t reported = Platform::System::GetMaxHWThreads();
    EXPECT_GE(reported, 1);
    Platform::System::OverrideMaxHWThreads(3);
    EXPECT_EQ(Platform::System::GetMaxHWThreads(), 3);
    Platform::System::OverrideMaxHWThreads(0);
    EXPECT_EQ(Platform::System::GetMaxHWThreads(), reported);
}

TEST(SystemCommonTest, HardwareThreadsAreThoseTheThreadMayRunOn) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(int{Platform::System::GetMaxHWThreads()}, std::min(CPU_COUNT(&before), 255));
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const int held = Platform::System::GetMaxHWThreads();
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(held, 1);
}

}  // namespace
