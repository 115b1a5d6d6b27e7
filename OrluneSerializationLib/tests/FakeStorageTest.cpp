#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "OrluneFakeStorage.h"
#include "OrluneLogCapture.h"
#include "OrluneMemStorage.h"
#include "StorageTestUtils.h"

namespace {

using orlune_test::WrittenCount;

template <typename Storage>
std::uint32_t WriteSample(Storage& storage) {
    EXPECT_TRUE(storage.WriteDWORD(7));
    EXPECT_TRUE(storage.WriteString("abc"));
    EXPECT_TRUE(storage.WriteWstring(orlune::q_string(300, u'w')));
    return WrittenCount(storage);
}

TEST(FakeStorage, CountsTheSameBytesAsTheMemoryStorage) {
    COrluneFakeStorage fake;
    COrluneMemStorage real;
    EXPECT_EQ(WriteSample(fake), 4u + 4u + (3u + 600u));
    EXPECT_EQ(WriteSample(real), 611u);
}

TEST(FakeStorage, HasNoMemoryBufferAndSaysSo) {
    COrluneLogCapture capture;
    ASSERT_TRUE(capture.IsCapturing());
    COrluneFakeStorage fake;
    EXPECT_EQ(fake.GetAsMemoryBuffer(), nullptr);
    EXPECT_EQ(capture.Count("ERROR", "COrluneFakeStorage::GetAsMemoryBuffer - FakeStorage don't have memory buffer."),
              1u);
}

TEST(FakeStorage, KeepsNoBytesAndReadsNothing) {
    COrluneFakeStorage fake;
    EXPECT_FALSE(fake.IsSerializable());

    // A block is counted whatever its pointer.
    EXPECT_TRUE(fake.WriteBytes(nullptr, 7));
    EXPECT_EQ(WrittenCount(fake), 7u);

    std::uint8_t byte = 9;
    std::uint32_t position = 9;
    std::string text = "x";
    EXPECT_FALSE(fake.ReadBYTE(byte));
    EXPECT_FALSE(fake.ReadItem(byte));
    EXPECT_FALSE(fake.ReadString(text));
    EXPECT_FALSE(fake.GetReadBytesCount(position));
    EXPECT_FALSE(fake.SetReadBytesCount(0));
    EXPECT_FALSE(fake.WritePair("k", true));
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(position, 9u);

    ASSERT_TRUE(fake.SetWrittenBytesCount(3));
    ASSERT_TRUE(fake.WriteItem(std::uint16_t{1}));
    EXPECT_EQ(WrittenCount(fake), 5u);
}

TEST(FakeStorage, CountNeverPassesThirtyTwoBits) {
    COrluneFakeStorage fake;
    ASSERT_TRUE(fake.SetWrittenBytesCount(0xFFFFFFFEu));
    EXPECT_FALSE(fake.WriteWORD(1));
    EXPECT_TRUE(fake.WriteBYTE(1));
    EXPECT_EQ(WrittenCount(fake), 0xFFFFFFFFu);
    EXPECT_FALSE(fake.WriteBYTE(1));
    EXPECT_FALSE(fake.WriteString(""));
    EXPECT_EQ(WrittenCount(fake), 0xFFFFFFFFu);
}

}  // namespace
