// The records handed to the application and the key decoder.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BlankScreenData.h"
#include "RemoteControlKbdDataImpl.h"
#include "RemoteControlKeyState.h"
#include "RemoteControlMiceData.h"

namespace {

TEST(StudentRecordsTest, BlankScreenPictureAndTextModes) {
    const CBlankScreenData picture(false, u"/tmp/p.png");
    EXPECT_FALSE(picture.IsTextMode());
    EXPECT_FALSE(picture.UseDefaultImage());
    EXPECT_EQ(picture.GetImagePath(), u"/tmp/p.png");
    EXPECT_EQ(picture.GetFontColor(), 0u);
    EXPECT_EQ(picture.GetBkgColor(), 0xFFFFFFu);
    EXPECT_EQ(picture.GetFontSize(), 1);
    EXPECT_EQ(picture.GetAlignment(), 1);
    EXPECT_TRUE(picture.GetText().empty());
    EXPECT_TRUE(picture.GetFontName().empty());
    EXPECT_FALSE(picture.IsBold() || picture.IsItalic() || picture.IsUnderline());

    const CBlankScreenData underline(u"Eyes up", u"Sans", 24, 0x0000FF, 0x00FF00, 2, false, true, false);
    EXPECT_TRUE(underline.IsTextMode());
    EXPECT_TRUE(underline.UseDefaultImage());
    EXPECT_TRUE(underline.GetImagePath().empty());
    EXPECT_EQ(underline.GetText(), u"Eyes up");
    EXPECT_EQ(underline.GetFontName(), u"Sans");
    EXPECT_EQ(underline.GetFontSize(), 24);
    EXPECT_EQ(underline.GetFontColor(), 0x0000FFu);
    EXPECT_EQ(underline.GetBkgColor(), 0x00FF00u);
    EXPECT_EQ(underline.GetAlignment(), 2);
    EXPECT_TRUE(underline.IsUnderline());
    EXPECT_FALSE(underline.IsBold() || underline.IsItalic());

    const CBlankScreenData italic(u"", u"", 1, 0, 0, 0, false, false, true);
    EXPECT_TRUE(italic.IsItalic());
    EXPECT_FALSE(italic.IsBold() || italic.IsUnderline());
}

TEST(StudentRecordsTest, MouseButtonBitsAndPositions) {
    struct Case {
        std::uint32_t flags;
        bool left, right, middle, dbl;
    };
    const Case cases[] = {
        {0x20, true, false, false, false},   {0x08, false, true, false, false},  {0x10, false, false, true, false},
        {0x10020, true, false, false, true}, {0x07, false, false, false, false},
    };
    for (const auto& c : cases) {
        const CRemoteControlMiceData record(c.flags, -1, 32767);
        bool left = !c.left, right = !c.right, middle = !c.middle, dbl = !c.dbl;
        record.GetMouseButtonState(left, right, middle, dbl);
        EXPECT_EQ(left, c.left) << std::hex << c.flags;
        EXPECT_EQ(right, c.right) << std::hex << c.flags;
        EXPECT_EQ(middle, c.middle) << std::hex << c.flags;
        EXPECT_EQ(dbl, c.dbl) << std::hex << c.flags;
        EXPECT_EQ(record.GetMouseXPos(), -1);
        EXPECT_EQ(record.GetMouseYPos(), 32767);
    }
}

struct KeyResult {
    bool key;
    std::uint32_t code;
    bool pressed;
    bool ctrl, alt, shift;
};

KeyResult Feed(const std::shared_ptr<CRemoteControlKeyState>& state, std::uint32_t scanCode) {
    CRemoteControlKbdData record(scanCode, state);
    KeyResult result{};
    result.key = record.ProcessScanCode();
    result.code = record.GetScanCode();
    result.pressed = record.GetState();
    record.GetSpecialKeys(result.ctrl, result.alt, result.shift);
    return result;
}

TEST(StudentRecordsTest, ScanCodeTable) {
    struct Case {
        std::vector<std::uint32_t> before;  // fed first, their results unchecked
        std::uint32_t code;
        bool key;
        std::uint32_t outCode;
        bool pressed, ctrl, alt, shift;
    };
    const Case cases[] = {
        {{}, 0x1E, true, 0x1E, true, false, false, false},
        {{}, 0x9E, true, 0x1E, false, false, false, false},
        {{}, 0x11E, true, 0x1E, true, false, false, false},
        // Prefixes give nothing and leave the record as made.
        {{}, 0xE0, false, 0xE0, false, false, false, false},
        {{}, 0xE1, false, 0xE1, false, false, false, false},
        {{}, 0x1E0, false, 0x1E0, false, false, false, false},
        // Modifiers give nothing; later keys report them held.
        {{}, 0x2A, false, 0x2A, false, false, false, true},
        {{0x2A}, 0x1E, true, 0x1E, true, false, false, true},
        {{0x2A, 0xB6}, 0x1E, true, 0x1E, true, false, false, false},
        {{0x1D}, 0x1E, true, 0x1E, true, true, false, false},
        {{0x1D, 0x9D}, 0x1E, true, 0x1E, true, false, false, false},
        {{0x38}, 0x1E, true, 0x1E, true, false, true, false},
        {{0x38, 0xB8}, 0x1E, true, 0x1E, true, false, false, false},
        // Right Ctrl and right Alt share the flags.
        {{0xE0, 0x1D}, 0x1E, true, 0x1E, true, true, false, false},
        {{0xE0, 0x38}, 0x1E, true, 0x1E, true, false, true, false},
        // Print Screen: E0 2A E0 37; the made-up shift is no shift.
        {{0xE0, 0x2A, 0xE0}, 0x37, true, 0x37, true, false, false, false},
        {{0xE0, 0xB7, 0xE0}, 0xAA, false, 0xAA, false, false, false, false},
        // Pause: E1 1D 45 E1 9D C5 gives no key and no Ctrl.
        {{0xE1, 0x1D}, 0x45, false, 0x45, false, false, false, false},
        {{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 0x1E, true, 0x1E, true, false, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        auto state = std::make_shared<CRemoteControlKeyState>();
        for (auto code : c.before) {
            Feed(state, code);
        }
        const KeyResult r = Feed(state, c.code);
        EXPECT_EQ(r.key, c.key) << "case " << i;
        EXPECT_EQ(r.code, c.outCode) << "case " << i;
        EXPECT_EQ(r.pressed, c.pressed) << "case " << i;
        EXPECT_EQ(r.ctrl, c.ctrl) << "case " << i;
        EXPECT_EQ(r.alt, c.alt) << "case " << i;
        EXPECT_EQ(r.shift, c.shift) << "case " << i;
    }
}

TEST(StudentRecordsTest, ModifiersStayUntilReleasedOrReset) {
    auto state = std::make_shared<CRemoteControlKeyState>();
    Feed(state, 0x1D);
    EXPECT_TRUE(Feed(state, 0x1E).ctrl);
    EXPECT_TRUE(Feed(state, 0x30).ctrl);
    // A prefix left waiting is dropped with the modifiers.
    Feed(state, 0xE1);
    state->Reset();
    const KeyResult after = Feed(state, 0x1E);
    EXPECT_TRUE(after.key);
    EXPECT_FALSE(after.ctrl);
}

}  // namespace
