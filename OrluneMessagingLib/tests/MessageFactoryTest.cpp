#include <gtest/gtest.h>

#include <set>

#include "MessageTestSupport.h"
#include "OrluneEventMemoryStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneFakeStorage.h"
#include "OrluneMemStorage.h"
#include "OrluneMessageBlankScreenStop.h"
#include "OrluneMessageFactory.h"
#include "OrluneReadOnlyMemStorage.h"

namespace {

using orlune::test::FromHex;

const char* const kHeaderOnlyType34 = "4F 52 4C 4D 0B 00 00 00 22 00 01";

TEST(MessageFactoryTest, MakesExactlyTheSixtySevenAssignedTypes) {
    const std::vector<orlune::MessageType> types = orlune::test::AllMessageTypes();
    EXPECT_EQ(types.size(), 67u);
    std::set<std::string> names;
    for (orlune::MessageType type : types) {
        const auto message = COrluneMessageFactory::CreateMessage(type);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->GetMsgType(), type);
        // Wire messages speak version 1, local events 0 except the file task.
        const std::uint8_t expected = (type < orlune::eEventGlobal || type == orlune::eEventFileTask) ? 1 : 0;
        EXPECT_EQ(message->GetMsgVersion(), expected) << type;
        const std::string name = message->GetMessageName();
        EXPECT_TRUE(name.rfind("COrluneMessage", 0) == 0 || name.rfind("COrluneEvent", 0) == 0) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), types.size());
}

TEST(MessageFactoryTest, MakesNothingForUnassignedTypes) {
    for (std::uint32_t type : {0u, 7u, 17u, 23u, 100u, 199u, 212u, 0xFFFFu}) {
        EXPECT_FALSE(COrluneMessageFactory::CreateMessage(static_cast<orlune::MessageType>(type))) << type;
    }
}

TEST(MessageFactoryTest, StorageTypesAreTheEventClasses) {
    EXPECT_TRUE(std::dynamic_pointer_cast<COrluneEventMemoryStorage>(
        COrluneMessageFactory::CreateMessage(orlune::eEventMemoryStorage)));
    EXPECT_TRUE(std::dynamic_pointer_cast<COrluneEventNetworkError>(
        COrluneMessageFactory::CreateMessage(orlune::eEventNetworkError)));
}

TEST(MessageFactoryTest, HeaderOnlyMessageSavesAsElevenBytes) {
    COrluneMessageBlankScreenStop message;
    EXPECT_EQ(orlune::test::SaveToBytes(message), FromHex(kHeaderOnlyType34));

    // Measuring writes 0 as the size and counts the same eleven bytes.
    COrluneFakeStorage counter;
    ASSERT_TRUE(message.Save(counter));
    std::uint32_t counted = 0;
    ASSERT_TRUE(counter.GetWrittenBytesCount(counted));
    EXPECT_EQ(counted, 11u);
    std::uint32_t size = 0;
    ASSERT_TRUE(message.GetSerializationSize(size));
    EXPECT_EQ(size, 11u);
}

TEST(MessageFactoryTest, GetMessageTypePeeksWithoutMovingTheReadPosition) {
    struct Case {
        const char* bytes;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {kHeaderOnlyType34, 34},
        {"4F 52 4C 4D 0B 00 00 00 D4 00 01", 0},    // 212: past the last type
        {"4F 52 4C 4D 0B 00 00 00 00 00 01", 0},    // 0
        {"4F 52 4C 4D 0B 00 00 00 D3 00 00", 211},  // the last type
        {"4F 52 4C 4D 0B 00 00 00 07 00 01", 7},    // unassigned, yet in range
        {"4F 52 4C 4E 0B 00 00 00 22 00 01", 0},    // wrong magic
        {"4F 52 4C 4D 00 00 00 00 22 00 01", 0},    // size 0
        {"4F 52 4C 4D 0B 00 00 00 22", 0},          // type cut short
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = FromHex(c.bytes);
        COrluneReadOnlyMemStorage storage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 4096);
        EXPECT_EQ(static_cast<std::uint32_t>(COrluneMessageFactory::GetMessageType(storage)), c.expected) << c.bytes;
        std::uint32_t position = 99;
        ASSERT_TRUE(storage.GetReadBytesCount(position));
        EXPECT_EQ(position, 0u) << c.bytes;
    }
}

TEST(MessageFactoryTest, GetMessageTypeReadsAtTheCurrentPosition) {
    std::vector<std::uint8_t> bytes = FromHex("AA BB");
    const std::vector<std::uint8_t> header = FromHex(kHeaderOnlyType34);
    bytes.insert(bytes.end(), header.begin(), header.end());
    COrluneReadOnlyMemStorage storage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 4096);
    ASSERT_TRUE(storage.SetReadBytesCount(2));
    EXPECT_EQ(COrluneMessageFactory::GetMessageType(storage), orlune::eBlankScreenStop);
    const auto message = COrluneMessageFactory::CreateMessage(storage);
    ASSERT_TRUE(message);
    std::uint32_t position = 0;
    storage.GetReadBytesCount(position);
    EXPECT_EQ(position, 13u);
}

TEST(MessageFactoryTest, GetMessageSizeReturnsTheSizeFieldAsItStands) {
    struct Case {
        const char* bytes;
        std::uint32_t count;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {kHeaderOnlyType34, 11, 11},
        {kHeaderOnlyType34, 10, 0},                         // fewer than a header
        {"4F 52 4C 4D 00 00 00 00 22 00 01", 11, 0},        // size 0
        {"4F 52 4C 4E 0B 00 00 00 22 00 01", 11, 0},        // wrong magic
        {"4F 52 4C 4D 05 00 00 00 22 00 01", 11, 5},        // not compared with 11
        {"4F 52 4C 4D C0 C6 2D 00 22 00 01", 11, 3000000},  // nor with the count
        {"4F 52 4C 4D 0B 00 00 00 22 00 01 FF FF", 13, 11},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = FromHex(c.bytes);
        EXPECT_EQ(COrluneMessageFactory::GetMessageSize(bytes, c.count), c.expected) << c.bytes;
    }
}

TEST(MessageFactoryTest, CountBeyondTheVectorIsRefused) {
    const std::vector<std::uint8_t> bytes = FromHex(kHeaderOnlyType34);
    EXPECT_EQ(COrluneMessageFactory::GetMessageSize(bytes, 12), 0u);
    EXPECT_FALSE(COrluneMessageFactory::CreateMessage(bytes, 12));
}

TEST(MessageFactoryTest, CreateMessageFromBytes) {
    struct Case {
        const char* bytes;
        std::uint32_t count;
        bool made;
    };
    const Case cases[] = {
        {kHeaderOnlyType34, 11, true},
        {kHeaderOnlyType34, 10, false},
        {"4F 52 4C 4D 0B 00 00 00 07 00 01", 11, false},        // no class for 7
        {"4F 52 4C 4E 0B 00 00 00 22 00 01", 11, false},        // wrong magic
        {"4F 52 4C 4D 0B 00 00 00 C8 00 00", 11, false},        // events never load
        {"4F 52 4C 4D 0F 00 00 00 5D 00 01 01 00", 13, false},  // body cut short
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = FromHex(c.bytes);
        const auto message = COrluneMessageFactory::CreateMessage(bytes, c.count);
        EXPECT_EQ(static_cast<bool>(message), c.made) << c.bytes;
    }
}

TEST(MessageFactoryTest, HeaderLoadChecksMagicSizeAndType) {
    struct Case {
        const char* bytes;
        bool loads;
    };
    const Case cases[] = {
        {kHeaderOnlyType34, true},
        {"4F 52 4C 4D 0B 00 00 00 23 00 01", false},  // another type
        {"4F 52 4C 4D 0B 00 00 00 22 01 01", false},  // 0x122: the high byte counts
        {"4F 52 4C 4D 00 00 00 00 22 00 01", false},
        {"4F 52 4C 4E 0B 00 00 00 22 00 01", false},
        {"4F 52 4C 4D 0B 00 00 00 22 00", false},    // no version byte
        {"4F 52 4C 4D 99 99 00 00 22 00 01", true},  // the size is not compared
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = FromHex(c.bytes);
        COrluneReadOnlyMemStorage storage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 4096);
        COrluneMessageBlankScreenStop message;
        EXPECT_EQ(message.Load(storage), c.loads) << c.bytes;
    }
}

TEST(MessageFactoryTest, BaseTraceNamesTheClassAndVersion) {
    COrluneMessageBlankScreenStop message;
    std::string text = "x";
    message.Trace(text);
    EXPECT_EQ(text, "x| MessageType: COrluneMessageBlankScreenStop\n| \tm_nMsgVersion: 1");
}

}  // namespace
