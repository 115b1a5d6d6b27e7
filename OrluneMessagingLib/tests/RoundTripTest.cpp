#include <gtest/gtest.h>

#include "MessageTestSupport.h"
#include "OrluneMessageFactory.h"
#include "OrluneReadOnlyMemStorage.h"

namespace {

using orlune::test::SaveToBytes;
using orlune::test::ToHex;

constexpr std::size_t kVersionOffset = 10;

class RoundTripTest : public ::testing::TestWithParam<orlune::MessageType> {
protected:
    void SetUp() override {
        sample_ = orlune::test::MakeSampleMessage(GetParam());
        ASSERT_TRUE(sample_);
        bytes_ = SaveToBytes(*sample_);
        ASSERT_GE(bytes_.size(), 11u);
    }

    std::shared_ptr<COrluneMessageBase> sample_;
    std::vector<std::uint8_t> bytes_;
};

TEST_P(RoundTripTest, SaveLoadSaveIsByteIdentical) {
    const auto fresh = COrluneMessageFactory::CreateMessage(GetParam());
    const std::vector<std::uint8_t> freshBytes = SaveToBytes(*fresh);
    if (bytes_.size() > 11) {
        // The sample must differ from a fresh message, or the test proves
        // nothing about the fields.
        EXPECT_NE(ToHex(bytes_), ToHex(freshBytes));
    }
    const auto loaded = COrluneMessageFactory::CreateMessage(bytes_, static_cast<std::uint32_t>(bytes_.size()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetMsgType(), GetParam());
    EXPECT_EQ(loaded->GetMsgVersion(), 1);
    EXPECT_EQ(ToHex(SaveToBytes(*loaded)), ToHex(bytes_));

    // Every trace describes at least its version or a member.
    std::string text;
    loaded->Trace(text);
    EXPECT_FALSE(text.empty());
}

TEST_P(RoundTripTest, EveryStrictPrefixFailsToLoad) {
    for (std::size_t count = 0; count < bytes_.size(); ++count) {
        EXPECT_FALSE(COrluneMessageFactory::CreateMessage(bytes_, static_cast<std::uint32_t>(count)))
            << "prefix of " << count << " bytes";
        // The same straight through Load, as a reused object would see it.
        COrluneReadOnlyMemStorage storage(bytes_.data(), static_cast<std::uint32_t>(count), 4096);
        const auto message = COrluneMessageFactory::CreateMessage(GetParam());
        EXPECT_FALSE(message->Load(storage)) << "prefix of " << count << " bytes";
    }
}

TEST_P(RoundTripTest, VersionZeroSkipsTheBody) {
    std::vector<std::uint8_t> bytes = bytes_;
    bytes[kVersionOffset] = 0;
    COrluneReadOnlyMemStorage storage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 4096);
    const auto loaded = COrluneMessageFactory::CreateMessage(GetParam());
    ASSERT_TRUE(loaded->Load(storage));
    EXPECT_EQ(loaded->GetMsgVersion(), 0);
    std::uint32_t position = 0;
    storage.GetReadBytesCount(position);
    EXPECT_EQ(position, 11u);

    // The members kept their constructor values: the body saved now is that
    // of a fresh message.
    const std::vector<std::uint8_t> freshBytes = SaveToBytes(*COrluneMessageFactory::CreateMessage(GetParam()));
    if (!freshBytes.empty()) {
        const std::vector<std::uint8_t> resaved = SaveToBytes(*loaded);
        ASSERT_EQ(resaved.size(), freshBytes.size());
        EXPECT_EQ(resaved[kVersionOffset], 0);
        EXPECT_TRUE(std::equal(resaved.begin() + 11, resaved.end(), freshBytes.begin() + 11));
    }
}

TEST_P(RoundTripTest, NewerVersionKeepsOursAndReadsTheKnownFields) {
    std::vector<std::uint8_t> bytes = bytes_;
    bytes[kVersionOffset] = 7;
    // A newer sender may append fields we do not know; they stay unread.
    bytes.push_back(0xEE);
    bytes.push_back(0xEF);
    const auto loaded = COrluneMessageFactory::CreateMessage(bytes, static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetMsgVersion(), 1);
    EXPECT_EQ(ToHex(SaveToBytes(*loaded)), ToHex(bytes_));
}

INSTANTIATE_TEST_SUITE_P(EveryWireType, RoundTripTest, ::testing::ValuesIn(orlune::test::WireMessageTypes()),
                         [](const ::testing::TestParamInfo<orlune::MessageType>& info) {
                             return COrluneMessageFactory::CreateMessage(info.param)->GetMessageName();
                         });

TEST(RoundTripTest, CoversEveryWireType) {
    EXPECT_EQ(orlune::test::WireMessageTypes().size(), 55u);
}

}  // namespace
