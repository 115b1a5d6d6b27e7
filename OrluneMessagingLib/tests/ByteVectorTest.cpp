#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "MessageTestSupport.h"
#include "OrluneMessageFactory.h"

#include "OrluneMessageChannelSend.h"
#include "OrluneMessageConnectRequest.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDeleteListUsers.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageListNodes.h"
#include "OrluneMessageLiveViewStart.h"
#include "OrluneMessageRemoteControlHookCommand.h"
#include "OrluneMessageStudentLeaving.h"
#include "OrluneMessageTeacherAnnounce.h"

namespace {

using orlune::test::BufferOf;
using orlune::test::FromHex;
using orlune::test::SaveToBytes;
using orlune::test::ToHex;
using MessagePtr = std::shared_ptr<COrluneMessageBase>;

MessagePtr Fresh(orlune::MessageType type) {
    return COrluneMessageFactory::CreateMessage(type);
}

// A maker for a case: the factory's message of that type, filled as the case
// says.
template <class T>
std::function<MessagePtr()> Filled(orlune::MessageType type, std::function<void(T&)> fill) {
    return [type, fill] {
        MessagePtr message = Fresh(type);
        fill(orlune::test::As<T>(message));
        return message;
    };
}

std::function<MessagePtr()> TileMessage(const std::vector<std::uint8_t>& pixels) {
    return Filled<COrluneMessageDemoTile>(orlune::eDemoTile, [pixels](COrluneMessageDemoTile& m) {
        m.SetTile(orlune::test::MakeJpegTile(2, 3, 64, 64, 32, pixels));
    });
}

struct ByteCase {
    const char* name;
    std::function<MessagePtr()> make;
    const char* bytes;
};

// Each case is the exact encoding of one message. The header is spelled out
// as magic | size | type | version.
const ByteCase kByteCases[] = {
    {"header only, type 34", [] { return Fresh(orlune::eBlankScreenStop); }, "4F 52 4C 4D 0B 00 00 00 22 00 01"},
    {"web filter start", [] { return Fresh(orlune::eWebFilterStart); }, "4F 52 4C 4D 0B 00 00 00 23 00 01"},
    {"live view stop", [] { return Fresh(orlune::eLiveViewStop); }, "4F 52 4C 4D 0B 00 00 00 2B 00 01"},
    {"student leaving A",
     Filled<COrluneMessageStudentLeaving>(orlune::eStudentLeaving, [](auto& m) { m.m_strMachineId = "A"; }),
     "4F 52 4C 4D 0D 00 00 00 04 00 01 01 41"},
    {"teacher announce with open enrolment",
     Filled<COrluneMessageTeacherAnnounce>(orlune::eTeacherAnnounce,
                                           [](auto& m) {
                                               m.SetOpenEnrollment(true);
                                               m.m_strMachineId = "M1";
                                               m.m_strMachineName = u"T";
                                               m.m_strClassroomId = "C";
                                               m.m_strClassroomName = u"R";
                                               m.m_strAppVersion = "1.0";
                                               m.m_nAppBuild = 7;
                                               m.m_eAppType = orlune::eApplicationOrlune;
                                               m.m_nSessionId = 0;
                                           }),
     "4F 52 4C 4D 27 00 00 00 01 00 01 00 80 00 00 02 4D 31 01 54 00 01 43 01 52 00 03 31 2E 30 "
     "07 00 00 00 02 00 00 00 00"},
    {"fresh domain connect request", [] { return Fresh(orlune::eDomainConnectRequest); },
     "4F 52 4C 4D 38 00 00 00 0A 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"channel send without payload", [] { return Fresh(orlune::eChannelSend); },
     "4F 52 4C 4D 21 00 00 00 14 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00"},
    {"channel send with a payload",
     Filled<COrluneMessageChannelSend>(orlune::eChannelSend,
                                       [](auto& m) {
                                           m.m_nSendingNode = 1;
                                           m.m_nDomain = 0x5250454D;
                                           m.m_nSenderId = 1001;
                                           m.m_nChannelId = 1002;
                                           m.m_nSegmentation = 0xC0;
                                           const std::uint8_t payload[] = {0xDE, 0xAD};
                                           m.m_Data.WriteBytes(payload, 2);
                                       }),
     "4F 52 4C 4D 23 00 00 00 14 00 01 01 00 00 00 00 00 00 00 4D 45 50 52 E9 03 EA 03 00 C0 "
     "02 00 00 00 DE AD"},
    {"list nodes 1 and 2",
     Filled<COrluneMessageListNodes>(orlune::eListNodes,
                                     [](auto& m) {
                                         m.m_domain = 3;
                                         m.m_vecIds = {1, 2};
                                     }),
     "4F 52 4C 4D 23 00 00 00 0C 00 01 03 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 02 00 00 00 "
     "00 00 00 00"},
    {"delete list users, two unpadded entries",
     Filled<COrluneMessageDeleteListUsers>(orlune::eDeleteListUsers,
                                           [](auto& m) {
                                               m.m_domain = 1;
                                               m.AddUserInfo(0x0102, -1);
                                               m.AddUserInfo(0x0304, 5);
                                           }),
     "4F 52 4C 4D 27 00 00 00 12 00 01 01 00 00 00 02 00 00 00 02 01 FF FF FF FF FF FF FF FF "
     "04 03 05 00 00 00 00 00 00 00"},
    {"control restart",
     Filled<COrluneMessageControl>(orlune::eControl, [](auto& m) { m.m_eControlCommand = orlune::eControlRestart; }),
     "4F 52 4C 4D 0F 00 00 00 5D 00 01 01 00 00 00"},
    {"connect request 5, 7",
     Filled<COrluneMessageConnectRequest>(orlune::eConnectRequest,
                                          [](auto& m) {
                                              m.m_nSourceId = 5;
                                              m.m_nTargetId = 7;
                                          }),
     "4F 52 4C 4D 13 00 00 00 5E 00 01 05 00 00 00 07 00 00 00"},
    {"fresh blank screen text, alignment centred", [] { return Fresh(orlune::eBlankScreenText); },
     "4F 52 4C 4D 20 00 00 00 20 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00"},
    {"fresh student data", [] { return Fresh(orlune::eStudentData); },
     "4F 52 4C 4D 24 00 00 00 5A 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "00 00 00 00 00"},
    {"empty data container", [] { return Fresh(orlune::eDataContainer); },
     "4F 52 4C 4D 13 00 00 00 5C 00 01 00 00 00 00 00 00 00 00"},
    {"data container with 3 bytes",
     Filled<COrluneMessageDataContainer>(orlune::eDataContainer,
                                         [](auto& m) {
                                             const std::uint8_t data[] = {7, 8, 9};
                                             m.SetData(3, data);
                                         }),
     "4F 52 4C 4D 16 00 00 00 5C 00 01 00 00 00 00 03 00 00 00 07 08 09"},
    {"frame request 300, 170, 70",
     Filled<COrluneMessageFrameRequest>(orlune::eFrameRequest,
                                        [](auto& m) {
                                            m.m_nCx = 300;
                                            m.m_nCy = 170;
                                            m.m_nQuality = 70;
                                        }),
     "4F 52 4C 4D 15 00 00 00 28 00 01 2C 01 00 00 AA 00 00 00 46 00"},
    {"live view start 80, 1",
     Filled<COrluneMessageLiveViewStart>(orlune::eLiveViewStart,
                                         [](auto& m) {
                                             m.m_nCompression = 80;
                                             m.m_nMaxFPS = 1;
                                         }),
     "4F 52 4C 4D 13 00 00 00 2A 00 01 50 00 00 00 01 00 00 00"},
    {"thumbnail 1001 with 4 bytes",
     Filled<COrluneMessageFrameSend>(orlune::eFrameSend,
                                     [](auto& m) {
                                         m.m_nMCSId = 1001;
                                         m.SetImageBuffer(BufferOf({0x11, 0x22, 0x33, 0x44}));
                                     }),
     "4F 52 4C 4D 15 00 00 00 29 00 01 E9 03 04 00 00 00 11 22 33 44"},
    {"thumbnail without a picture",
     Filled<COrluneMessageFrameSend>(orlune::eFrameSend, [](auto& m) { m.m_nMCSId = 1001; }),
     "4F 52 4C 4D 11 00 00 00 29 00 01 E9 03 00 00 00 00"},
    {"move cursor -1, 2",
     Filled<COrluneMessageDemoMoveCursor>(orlune::eDemoMoveCursor,
                                          [](auto& m) {
                                              m.m_nXPosition = -1;
                                              m.m_nYPosition = 2;
                                          }),
     "4F 52 4C 4D 0F 00 00 00 36 00 01 FF FF 02 00"},
    {"demo start",
     Filled<COrluneMessageDemoStart>(orlune::eDemoStart,
                                     [](auto& m) {
                                         m.m_nDisplayOption = 1;
                                         const std::uint8_t address[4] = {0x0A, 0x00, 0x00, 0x0A};
                                         std::memcpy(&m.m_nSenderIPAddress, address, 4);
                                         m.m_nSenderPort = 60003;
                                         m.m_nDemoId = 5;
                                     }),
     "4F 52 4C 4D 17 00 00 00 32 00 01 01 00 0A 00 00 0A 63 EA 05 00 00 00"},
    {"hook command with SetMouseXYPos(-2, 3)",
     Filled<COrluneMessageRemoteControlHookCommand>(orlune::eRemoteControlHookCommand,
                                                    [](auto& m) { m.SetMouseXYPos(-2, 3); }),
     "4F 52 4C 4D 1F 00 00 00 49 00 01 00 00 00 00 FE FF 03 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"tile 2, 3, 64 x 64, depth 32, 5 bytes", TileMessage({0xA1, 0xA2, 0xA3, 0xA4, 0xA5}),
     "4F 52 4C 4D 1B 00 00 00 38 00 01 02 03 40 00 40 00 20 05 00 00 00 A1 A2 A3 A4 A5"},
    {"tile without data", TileMessage({}), "4F 52 4C 4D 16 00 00 00 38 00 01 02 03 40 00 40 00 20 00 00 00 00"},
};

class ByteVectorTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ByteVectorTest, SavesExactlyAndLoadsBackToTheSameBytes) {
    const ByteCase& c = GetParam();
    const MessagePtr message = c.make();
    ASSERT_TRUE(message);
    const std::vector<std::uint8_t> expected = FromHex(c.bytes);
    const std::vector<std::uint8_t> saved = SaveToBytes(*message);
    EXPECT_EQ(ToHex(saved), ToHex(expected));

    const MessagePtr loaded =
        COrluneMessageFactory::CreateMessage(expected, static_cast<std::uint32_t>(expected.size()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(ToHex(SaveToBytes(*loaded)), ToHex(expected));
}

INSTANTIATE_TEST_SUITE_P(Messages, ByteVectorTest, ::testing::ValuesIn(kByteCases),
                         [](const ::testing::TestParamInfo<ByteCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(ByteVectorTest, FreshMessagesHaveTheirFixedSizes) {
    struct Case {
        orlune::MessageType type;
        std::size_t size;
    };
    const Case cases[] = {
        {orlune::eTeacherAnnounce, 29},
        {orlune::eStudentAnnounce, 23},
        {orlune::eTeacherLeaving, 13},
        {orlune::eStudentLeaving, 12},
        {orlune::eStudentConnectRequest, 24},
        {orlune::eTeacherConnectRequest, 27},
        {orlune::eDomainConnectResponse, 56},
        {orlune::eListNodes, 19},
        {orlune::eUserIdRequest, 33},
        {orlune::eUserIdResponse, 33},
        {orlune::eChannelJoinRequest, 33},
        {orlune::eChannelJoinResponse, 33},
        {orlune::eDeleteListUsers, 19},
        {orlune::eDomainDisconnect, 27},
        {orlune::eChannelAdmit, 27},
        {orlune::eChannelExpel, 27},
        {orlune::eBlankScreenImage, 12},
        {orlune::eCommandConfirm, 15},
        {orlune::eLiveViewFrameSend, 25},
        {orlune::eDemoSetPreferences, 13},
        {orlune::eDemoActivate, 37},
        {orlune::eRemoteControlActivate, 33},
        {orlune::eShowcaseStart, 27},
        {orlune::eRemoteControlStart, 25},
        {orlune::eRemoteControlHookCommand, 31},
        {orlune::eHandShake, 13},
        {orlune::eFileTransfer, 40},
        {orlune::eFileTransferStart, 14},
        {orlune::eFileTransferStop, 12},
        {orlune::eFileTransferRequest, 12},
        {orlune::eDemoStop, 11},
        {orlune::eShowcaseStop, 11},
        {orlune::eDemoFrameEnd, 11},
        {orlune::eRemoteControlStop, 11},
        {orlune::eRemoteControlFrameEnd, 11},
        {orlune::eLockKeyboard, 11},
        {orlune::eLockKeyboardStop, 11},
        {orlune::eWebFilterStop, 11},
    };
    for (const Case& c : cases) {
        const MessagePtr message = Fresh(c.type);
        const std::vector<std::uint8_t> bytes = SaveToBytes(*message);
        EXPECT_EQ(bytes.size(), c.size) << message->GetMessageName();
        if (bytes.size() >= 8) {
            // The header's size field always counts the whole message.
            const std::uint32_t field = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
            EXPECT_EQ(field, bytes.size()) << message->GetMessageName();
        }
    }
}

TEST(ByteVectorTest, SetMouseXYPosKeepsTheSignOfEachHalf) {
    struct Case {
        std::int16_t x;
        std::int16_t y;
        std::uint32_t word;
    };
    const Case cases[] = {
        {-2, 3, 262142}, {3, -2, 0xFFFE0003},         {-1, -1, 0xFFFFFFFF},
        {0, 0, 0},       {-32768, 32767, 0x7FFF8000}, {100, 200, (200u << 16) | 100u},
    };
    for (const Case& c : cases) {
        COrluneMessageRemoteControlHookCommand message;
        message.SetMouseXYPos(c.x, c.y);
        EXPECT_EQ(message.m_nMousePos, c.word);
        EXPECT_EQ(message.GetMouseXPos(), c.x);
        EXPECT_EQ(message.GetMouseYPos(), c.y);
    }
}

}  // namespace
