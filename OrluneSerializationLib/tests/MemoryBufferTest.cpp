#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "OrluneMemoryBuffer.h"

namespace {

std::string Content(const COrluneMemoryBuffer& buffer) {
    return buffer.GetLength() == 0 ? std::string()
                                   : std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

TEST(MemoryBuffer, StartsEmptyOrWithTheRequestedCapacity) {
    COrluneMemoryBuffer empty;
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetCapacity(), 0u);
    EXPECT_EQ(empty.GetLength(), 0u);

    COrluneMemoryBuffer zero(0);
    EXPECT_EQ(zero.GetData(), nullptr);
    EXPECT_EQ(zero.GetCapacity(), 0u);

    COrluneMemoryBuffer sized(64);
    EXPECT_NE(sized.GetData(), nullptr);
    EXPECT_EQ(sized.GetCapacity(), 64u);
    EXPECT_EQ(sized.GetLength(), 0u);
}

TEST(MemoryBuffer, GrowBufferKeepsTheContentAndNeverTouchesTheLength) {
    COrluneMemoryBuffer buffer;
    ASSERT_TRUE(buffer.WriteBytes("abc", 3));
    ASSERT_TRUE(buffer.GrowBuffer(100));
    EXPECT_EQ(buffer.GetCapacity(), 103u);
    EXPECT_EQ(Content(buffer), "abc");

    EXPECT_TRUE(buffer.GrowBuffer(0));
    EXPECT_EQ(buffer.GetCapacity(), 103u);
    EXPECT_EQ(Content(buffer), "abc");
}

TEST(MemoryBuffer, GrowthPastThirtyTwoBitsFailsAndChangesNothing) {
    COrluneMemoryBuffer buffer(16);
    ASSERT_TRUE(buffer.WriteBytes("abc", 3));
    std::uint8_t* data = buffer.GetData();
    EXPECT_FALSE(buffer.GrowBuffer(0xFFFFFFFFu));
    EXPECT_FALSE(buffer.GrowBuffer(0xFFFFFFF0u));
    // The block is not there; the write must fail before reading the source.
    EXPECT_FALSE(buffer.WriteBytes("x", 0xFFFFFFFFu));
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(buffer.GetCapacity(), 16u);
    EXPECT_EQ(Content(buffer), "abc");
}

TEST(MemoryBuffer, WriteBytesAppendsAndGrowsByExactlyTheAppendedSize) {
    COrluneMemoryBuffer buffer(4);
    ASSERT_TRUE(buffer.WriteBytes("abc", 3));
    EXPECT_EQ(buffer.GetCapacity(), 4u);
    // One byte short: the growth is the whole block, not the shortfall.
    ASSERT_TRUE(buffer.WriteBytes("de", 2));
    EXPECT_EQ(buffer.GetCapacity(), 6u);
    EXPECT_EQ(Content(buffer), "abcde");
    ASSERT_TRUE(buffer.WriteBytes("f", 1));
    EXPECT_EQ(buffer.GetCapacity(), 6u);
    EXPECT_EQ(Content(buffer), "abcdef");
}

TEST(MemoryBuffer, WriteBytesRefusesNullOrEmptyBlocks) {
    COrluneMemoryBuffer buffer;
    EXPECT_FALSE(buffer.WriteBytes(nullptr, 4));
    EXPECT_FALSE(buffer.WriteBytes("abc", 0));
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(buffer.GetLength(), 0u);
}

TEST(MemoryBuffer, AssignmentCopiesTheOtherLengthIntoTheExistingCapacity) {
    COrluneMemoryBuffer source;
    ASSERT_TRUE(source.WriteBytes("hello", 5));

    COrluneMemoryBuffer roomy(32);
    ASSERT_TRUE(roomy.WriteBytes("old content", 11));
    roomy = source;
    EXPECT_EQ(Content(roomy), "hello");
    EXPECT_EQ(roomy.GetCapacity(), 32u);

    // Too small: grows by the other's length.
    COrluneMemoryBuffer small(3);
    small = source;
    EXPECT_EQ(Content(small), "hello");
    EXPECT_EQ(small.GetCapacity(), 8u);

    // From an empty buffer only the length goes to 0.
    COrluneMemoryBuffer empty;
    roomy = empty;
    EXPECT_EQ(roomy.GetLength(), 0u);
    EXPECT_EQ(roomy.GetCapacity(), 32u);

    COrluneMemoryBuffer& alias = source;
    source = alias;
    EXPECT_EQ(Content(source), "hello");
}

TEST(MemoryBuffer, CopiesAreIndependentAndMovesEmptyTheSource) {
    COrluneMemoryBuffer source;
    ASSERT_TRUE(source.WriteBytes("abc", 3));
    COrluneMemoryBuffer copy(source);
    EXPECT_EQ(Content(copy), "abc");
    EXPECT_NE(copy.GetData(), source.GetData());

    std::uint8_t* data = source.GetData();
    COrluneMemoryBuffer moved(std::move(source));
    EXPECT_EQ(moved.GetData(), data);
    EXPECT_EQ(Content(moved), "abc");
    EXPECT_EQ(source.GetData(), nullptr);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.GetLength(), 0u);

    copy = std::move(moved);
    EXPECT_EQ(copy.GetData(), data);
    EXPECT_EQ(Content(copy), "abc");
}

TEST(MemoryBuffer, LengthCannotPassTheCapacity) {
    COrluneMemoryBuffer buffer(8);
    EXPECT_TRUE(buffer.SetLength(8));
    EXPECT_FALSE(buffer.SetLength(9));
    EXPECT_EQ(buffer.GetLength(), 8u);
}

}  // namespace
