#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "MessageTestSupport.h"
#include "OrluneMemStorage.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageFactory.h"
#include "OrluneReadOnlyMemStorage.h"
#include "OrluneTile.h"

#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelExpel.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDeleteListUsers.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMessageFileTransfer.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageListNodes.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneMessageRemoteControlUpdateTiles.h"

namespace {

using orlune::test::FromHex;

// A header of the given type; the size field is not checked against the
// bytes, so it is left at 11.
std::string Header(orlune::MessageType type) {
    char text[64];
    std::snprintf(text, sizeof(text), "4F 52 4C 4D 0B 00 00 00 %02X 00 01 ", static_cast<unsigned>(type));
    return text;
}

bool LoadInto(COrluneMessageBase& message, const std::vector<std::uint8_t>& bytes) {
    COrluneReadOnlyMemStorage storage(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 4096);
    return message.Load(storage);
}

template <class T>
T& As(COrluneMessageBase& message) {
    return dynamic_cast<T&>(message);
}

// A length of almost 4 GiB in front of two bytes must fail at once and must
// not reserve anything for the bytes that are not there.
TEST(HostileInputTest, HugeBlockLengthAllocatesNothing) {
    struct Case {
        orlune::MessageType m_eType;
        const char* m_szFieldsBefore;  // the fields in front of the block's length
        // True when the message holds nothing for the block.
        std::function<bool(COrluneMessageBase&)> m_holdsNothing;
    };
    const Case cases[] = {
        {orlune::eChannelSend, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ",
         [](COrluneMessageBase& m) {
             const auto& data = As<COrluneMessageChannelSend>(m).m_Data;
             return data.GetCapacity() == 0 && data.GetLength() == 0;
         }},
        {orlune::eDataContainer, "00 00 00 00 ",
         [](COrluneMessageBase& m) { return !As<COrluneMessageDataContainer>(m).m_spData; }},
        {orlune::eFrameSend, "E9 03 ",
         [](COrluneMessageBase& m) { return !As<COrluneMessageFrameSend>(m).GetImageBuffer(); }},
        {orlune::eLiveViewFrameSend, "80 07 00 00 38 04 00 00 E9 03 ",
         [](COrluneMessageBase& m) { return !As<COrluneMessageLiveViewFrameSend>(m).GetImageBuffer(); }},
        {orlune::eFileTransfer,
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 ",
         [](COrluneMessageBase& m) { return !As<COrluneMessageFileTransfer>(m).m_spChunk; }},
        // The tile itself is made; its pixels get nothing.
        {orlune::eDemoTile, "00 00 40 00 40 00 20 ",
         [](COrluneMessageBase& m) {
             const auto& tile = As<COrluneMessageDemoTile>(m).m_spTile;
             return tile && tile->GetPixelData()->GetCapacity() == 0;
         }},
    };
    for (const Case& c : cases) {
        const auto message = COrluneMessageFactory::CreateMessage(c.m_eType);
        ASSERT_TRUE(message);
        SCOPED_TRACE(message->GetMessageName());
        EXPECT_FALSE(LoadInto(*message, FromHex(Header(c.m_eType) + c.m_szFieldsBefore + "F0 FF FF FF 01 02")));
        EXPECT_TRUE(c.m_holdsNothing(*message));
    }
}

// A count of 2^32 - 1 in front of two items keeps the two, fails, and never
// reserves room for the count it claims.
TEST(HostileInputTest, HugeListCountStopsAtTheFirstMissingItem) {
    struct Kept {
        std::vector<std::uint64_t> m_vecItems;  // for a user: its id and node
        std::size_t m_nCapacity = 0;
    };
    struct Case {
        orlune::MessageType m_eType;
        const char* m_szBody;
        std::vector<std::uint64_t> m_vecKept;
        std::function<Kept(COrluneMessageBase&)> m_kept;
    };
    const auto userIds = [](const std::vector<std::uint16_t>& ids) {
        return Kept{{ids.begin(), ids.end()}, ids.capacity()};
    };
    const Case cases[] = {
        {orlune::eListNodes,
         "01 00 00 00 FF FF FF FF 01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03",
         {1, 2},
         [](COrluneMessageBase& m) {
             const auto& ids = As<COrluneMessageListNodes>(m).m_vecIds;
             return Kept{ids, ids.capacity()};
         }},
        {orlune::eDeleteListUsers,
         "01 00 00 00 FF FF FF FF E9 03 05 00 00 00 00 00 00 00 EA 03 06",
         {1001, 5},
         [](COrluneMessageBase& m) {
             const auto& users = As<COrluneMessageDeleteListUsers>(m).m_vecUserInfo;
             Kept kept{{}, users.capacity()};
             for (const auto& user : users) {
                 kept.m_vecItems.push_back(static_cast<std::uint64_t>(user.nUserId));
                 kept.m_vecItems.push_back(static_cast<std::uint64_t>(user.nNodeId));
             }
             return kept;
         }},
        {orlune::eChannelAdmit,
         "01 00 00 00 E9 03 EA 03 00 00 00 00 FF FF FF FF 01 00 02 00 03",
         {1, 2},
         [&](COrluneMessageBase& m) { return userIds(As<COrluneMessageChannelAdmit>(m).m_vecUserIds); }},
        {orlune::eChannelExpel,
         "01 00 00 00 E9 03 EA 03 00 00 00 00 FF FF FF FF 01 00 02 00 03",
         {1, 2},
         [&](COrluneMessageBase& m) { return userIds(As<COrluneMessageChannelExpel>(m).m_vecUserIds); }},
    };
    for (const Case& c : cases) {
        const auto message = COrluneMessageFactory::CreateMessage(c.m_eType);
        ASSERT_TRUE(message);
        SCOPED_TRACE(message->GetMessageName());
        EXPECT_FALSE(LoadInto(*message, FromHex(Header(c.m_eType) + c.m_szBody)));
        const Kept kept = c.m_kept(*message);
        EXPECT_EQ(kept.m_vecItems, c.m_vecKept);
        EXPECT_LT(kept.m_nCapacity, 64u);
    }
}

TEST(HostileInputTest, AdmitCountLargerThanTheIdsPresent) {
    COrluneMessageChannelAdmit message;
    EXPECT_FALSE(
        LoadInto(message, FromHex(Header(orlune::eChannelAdmit) + "01 00 00 00 E9 03 EA 03 00 00 00 00 03 00 00 00 "
                                                                  "0A 00 0B 00")));
    EXPECT_EQ(message.m_vecUserIds, (std::vector<std::uint16_t>{10, 11}));
}

TEST(HostileInputTest, ChannelSendLoadReplacesThePayloadItHeld) {
    COrluneMessageChannelSend message;
    const std::vector<std::uint8_t> old(100, 0x55);
    ASSERT_TRUE(message.m_Data.WriteBytes(old.data(), 100));
    ASSERT_TRUE(
        LoadInto(message, FromHex(Header(orlune::eChannelSend) +
                                  "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 07 08 09")));
    ASSERT_EQ(message.m_Data.GetLength(), 3u);
    EXPECT_EQ(message.m_Data.GetData()[0], 7);
    EXPECT_EQ(message.m_Data.GetData()[2], 9);
    // A payload that fits reuses the buffer without growing it.
    EXPECT_EQ(message.m_Data.GetCapacity(), 100u);

    ASSERT_TRUE(LoadInto(message, FromHex(Header(orlune::eChannelSend) +
                                          "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00")));
    EXPECT_EQ(message.m_Data.GetLength(), 0u);
}

TEST(HostileInputTest, FrameRequestSizesStayWithinAPicture) {
    struct Case {
        const char* body;
        bool loads;
    };
    const Case cases[] = {
        {"2C 01 00 00 AA 00 00 00 46 00", true},  {"FF FF 00 00 FF FF 00 00 64 00", true},  // 65535 x 65535
        {"00 00 01 00 AA 00 00 00 46 00", false},                                           // 65536 wide
        {"2C 01 00 00 00 00 01 00 46 00", false},                                           // 65536 high
        {"FF FF FF FF FF FF FF FF 46 00", false},
    };
    for (const Case& c : cases) {
        COrluneMessageFrameRequest message;
        EXPECT_EQ(LoadInto(message, FromHex(Header(orlune::eFrameRequest) + c.body)), c.loads) << c.body;
    }
}

TEST(HostileInputTest, TilePositionMustLieInsideAPicture) {
    struct Case {
        const char* position;  // row, column, width, height
        bool loads;
    };
    const Case cases[] = {
        {"02 03 40 00 40 00", true},  {"7F 7F 40 00 40 00", true},  // row and column 127 of 64-pixel tiles
        {"00 00 FF FF FF FF", true},                                // one tile as large as a picture can be
        {"FF 00 40 00 40 00", false},                               // row -1
        {"00 80 40 00 40 00", false},                               // column -128
        {"00 01 00 80 40 00", false},                               // second column of 32768-wide tiles ends past 65535
        {"01 00 40 00 00 80", false},                               // the same downwards
    };
    for (orlune::MessageType type : {orlune::eDemoTile, orlune::eRemoteControlUpdateTiles}) {
        for (const Case& c : cases) {
            const auto message = COrluneMessageFactory::CreateMessage(type);
            const std::vector<std::uint8_t> bytes = FromHex(Header(type) + c.position + " 20 03 00 00 00 AA BB CC");
            EXPECT_EQ(LoadInto(*message, bytes), c.loads) << c.position;
        }
    }
}

TEST(HostileInputTest, TileMessageWithoutATileRefusesToSaveOrMeasure) {
    for (orlune::MessageType type : {orlune::eDemoTile, orlune::eRemoteControlUpdateTiles}) {
        const auto message = COrluneMessageFactory::CreateMessage(type);
        COrluneMemStorage storage;
        EXPECT_FALSE(message->Save(storage));
        std::uint32_t written = 99;
        storage.GetWrittenBytesCount(written);
        EXPECT_EQ(written, 0u);
        std::uint32_t size = 0;
        EXPECT_FALSE(message->GetSerializationSize(size));

        // The trace shows the header lines only.
        std::string text;
        message->Trace(text);
        EXPECT_EQ(text, "| MessageType: " + message->GetMessageName() + "\n| \tm_nMsgVersion: 1");
    }
}

TEST(HostileInputTest, TileLoadMakesAFreshTileEvenForVersionZero) {
    COrluneMessageDemoTile message;
    auto own = orlune::CreateOrluneTile(orlune::eImageRaw);
    own->SetWidth(5);
    message.SetTile(own);
    ASSERT_TRUE(LoadInto(message, FromHex("4F 52 4C 4D 0B 00 00 00 38 00 00 02 03 40 00 40 00 20")));
    ASSERT_TRUE(message.m_spTile);
    EXPECT_NE(message.m_spTile, own);
    EXPECT_EQ(message.m_spTile->GetType(), orlune::eImageJpeg);
    EXPECT_EQ(message.m_spTile->GetWidth(), 0);
    EXPECT_EQ(message.m_spTile->GetGridRow(), 0);
    EXPECT_EQ(message.m_spTile->GetPixelData()->GetLength(), 0u);
    // The engine's own tile is untouched.
    EXPECT_EQ(own->GetWidth(), 5);
}

TEST(HostileInputTest, TileLoadFillsTheNewTile) {
    COrluneMessageRemoteControlUpdateTiles message;
    ASSERT_TRUE(LoadInto(
        message, FromHex(Header(orlune::eRemoteControlUpdateTiles) + "02 03 40 00 30 00 F8 02 00 00 00 AB CD")));
    const auto& tile = message.m_spTile;
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->GetGridRow(), 2);
    EXPECT_EQ(tile->GetGridCol(), 3);
    EXPECT_EQ(tile->GetWidth(), 64);
    EXPECT_EQ(tile->GetHeight(), 48);
    // Read as a signed byte, handed on as the same byte.
    EXPECT_EQ(tile->GetPixelDepth(), 0xF8);
    ASSERT_EQ(tile->GetPixelData()->GetLength(), 2u);
    EXPECT_EQ(tile->GetPixelData()->GetData()[1], 0xCD);

    // Without data: a tile of the given size with an empty buffer.
    ASSERT_TRUE(
        LoadInto(message, FromHex(Header(orlune::eRemoteControlUpdateTiles) + "01 01 10 00 10 00 20 00 00 00 00")));
    EXPECT_EQ(message.m_spTile->GetWidth(), 16);
    EXPECT_EQ(message.m_spTile->GetPixelData()->GetLength(), 0u);
}

}  // namespace
