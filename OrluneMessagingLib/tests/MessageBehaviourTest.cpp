#include <gtest/gtest.h>

#include <cstring>

#include "MessageTestSupport.h"
#include "OrluneMemoryBuffer.h"
#include "OrluneMessageFactory.h"
#include "OrluneReadOnlyMemStorage.h"

#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDeleteListUsers.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageFileTransfer.h"
#include "OrluneMessageFileTransferStart.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageTeacherAnnounce.h"

namespace {

using orlune::test::FromHex;
using orlune::test::SaveToBytes;

template <class T>
std::shared_ptr<T> Rebuild(const COrluneMessageBase& message) {
    const std::vector<std::uint8_t> bytes = SaveToBytes(message);
    return std::dynamic_pointer_cast<T>(
        COrluneMessageFactory::CreateMessage(bytes, static_cast<std::uint32_t>(bytes.size())));
}

TEST(DiscoveryMessageTest, OpenEnrolmentIsBitFifteenOfTheFlags) {
    COrluneMessageTeacherAnnounce message;
    message.SetOpenEnrollment(true);
    EXPECT_TRUE(message.GetOpenEnrollment());
    const std::vector<std::uint8_t> saved = SaveToBytes(message);
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 11, saved.begin() + 15), FromHex("00 80 00 00"));
    message.SetOpenEnrollment(false);
    EXPECT_FALSE(message.GetOpenEnrollment());
    EXPECT_EQ(message.m_nConnectionFlag, 0u);

    // Other bits are left alone either way.
    const std::vector<std::uint8_t> received =
        FromHex("4F 52 4C 4D 1D 00 00 00 01 00 01 01 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    const auto loaded = std::dynamic_pointer_cast<COrluneMessageTeacherAnnounce>(
        COrluneMessageFactory::CreateMessage(received, static_cast<std::uint32_t>(received.size())));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->GetOpenEnrollment());
    EXPECT_EQ(loaded->m_nConnectionFlag, 0x8001u);
    loaded->SetOpenEnrollment(false);
    EXPECT_EQ(loaded->m_nConnectionFlag, 1u);
}

TEST(DiscoveryMessageTest, VersionZeroAnnouncementLoadsEmpty) {
    const std::vector<std::uint8_t> bytes = FromHex("4F 52 4C 4D 0B 00 00 00 02 00 00");
    const auto loaded = std::dynamic_pointer_cast<COrluneMessageStudentAnnounce>(
        COrluneMessageFactory::CreateMessage(bytes, static_cast<std::uint32_t>(bytes.size())));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->m_strMachineId.empty());
    EXPECT_TRUE(loaded->m_strMachineName.empty());
    EXPECT_EQ(loaded->m_nAppBuild, 0u);
    EXPECT_EQ(loaded->m_eAppType, orlune::eApplicationUnknown);
}

TEST(DiscoveryMessageTest, ConnectRequestCutInsideTheMachineNameFails) {
    COrluneMessageStudentConnectRequest message;
    message.m_strClassroomCode = "02RY9Q8";
    message.m_strMachineId = "S";
    message.m_strMachineName = u"Student";
    const std::vector<std::uint8_t> bytes = SaveToBytes(message);
    // Header, the code (8 bytes), the id (2 bytes), the name's prefix and 3 of its 14 bytes.
    EXPECT_FALSE(COrluneMessageFactory::CreateMessage(bytes, 11 + 8 + 2 + 1 + 3));
}

TEST(DiscoveryMessageTest, TheSendersAddressIsNeverSaved) {
    COrluneMessageStudentAnnounce message;
    message.m_strMachineId = "S";
    message.m_nIPAddress = 0x0100007F;
    const auto loaded = Rebuild<COrluneMessageStudentAnnounce>(message);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_strMachineId, "S");
    EXPECT_EQ(loaded->m_nIPAddress, 0u);

    COrluneMessageFileTransferStart start;
    start.m_nPort = 60005;
    start.m_strFileName = u"f";
    start.m_nIPAddress = 5;
    const auto loadedStart = Rebuild<COrluneMessageFileTransferStart>(start);
    ASSERT_TRUE(loadedStart);
    EXPECT_EQ(loadedStart->m_nPort, 60005);
    EXPECT_EQ(loadedStart->m_strFileName, u"f");
    EXPECT_EQ(loadedStart->m_nIPAddress, 0u);
}

TEST(StudentDataTest, RoundTripsEveryFieldButTheAddress) {
    const auto sample =
        std::dynamic_pointer_cast<COrluneMessageStudentData>(orlune::test::MakeSampleMessage(orlune::eStudentData));
    sample->m_nIPAddress = 0x0A01A8C0;
    const auto loaded = Rebuild<COrluneMessageStudentData>(*sample);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_strUsername, sample->m_strUsername);
    EXPECT_EQ(loaded->m_strNickname, sample->m_strNickname);
    EXPECT_EQ(loaded->m_strClassroomName, sample->m_strClassroomName);
    EXPECT_EQ(loaded->m_nMCSId, sample->m_nMCSId);
    EXPECT_EQ(loaded->m_strMachineName, sample->m_strMachineName);
    EXPECT_EQ(loaded->m_strMachineId, sample->m_strMachineId);
    EXPECT_EQ(loaded->m_strOSName, sample->m_strOSName);
    EXPECT_EQ(loaded->m_strAppVersion, sample->m_strAppVersion);
    EXPECT_EQ(loaded->m_nAppBuild, sample->m_nAppBuild);
    EXPECT_EQ(loaded->m_nAppType, sample->m_nAppType);
    EXPECT_EQ(loaded->m_nMACAddress, sample->m_nMACAddress);
    EXPECT_EQ(loaded->m_nIPAddress, 0u);
}

TEST(DeleteListUsersTest, GetUserInfoChecksTheIndex) {
    COrluneMessageDeleteListUsers message;
    message.AddUserInfo(1001, -7);
    std::uint16_t userId = 1;
    std::int64_t nodeId = 2;
    ASSERT_TRUE(message.GetUserInfo(0, userId, nodeId));
    EXPECT_EQ(userId, 1001);
    EXPECT_EQ(nodeId, -7);
    userId = 1;
    nodeId = 2;
    EXPECT_FALSE(message.GetUserInfo(message.GetCount(), userId, nodeId));
    EXPECT_EQ(userId, 1);
    EXPECT_EQ(nodeId, 2);
}

TEST(DataContainerTest, DataIsSharedAndSetDataRefusesNothing) {
    COrluneMessageDataContainer message;
    std::shared_ptr<const COrluneMemoryBuffer> out;
    EXPECT_FALSE(message.GetData(out));
    EXPECT_EQ(message.GetSize(), 0u);

    const std::uint8_t bytes[] = {1, 2, 3, 4};
    ASSERT_TRUE(message.SetData(4, bytes));
    const auto before = message.m_spData;
    EXPECT_FALSE(message.SetData(0, bytes));
    EXPECT_FALSE(message.SetData(4, nullptr));
    EXPECT_EQ(message.m_spData, before);

    ASSERT_TRUE(message.GetData(out));
    EXPECT_EQ(out.get(), before.get());
    EXPECT_EQ(message.GetSize(), 4u);

    auto shared = std::make_shared<COrluneMemoryBuffer>();
    EXPECT_TRUE(message.SetData(shared));
    EXPECT_EQ(message.m_spData, shared);
}

TEST(DataContainerTest, LoadsThroughItsViewAndKeepsEverythingForVersionZero) {
    COrluneMessageDataContainer message;
    message.SetType(9);
    const std::uint8_t bytes[] = {7, 8, 9};
    message.SetData(3, bytes);
    const auto loaded = Rebuild<COrluneMessageDataContainer>(message);
    ASSERT_TRUE(loaded);
    loaded->SetId("student-1");
    const std::shared_ptr<IDataContainer> view = loaded;
    EXPECT_EQ(view->GetType(), 9u);
    EXPECT_EQ(view->GetSize(), 3u);
    EXPECT_EQ(view->GetId(), "student-1");
    std::shared_ptr<const COrluneMemoryBuffer> data;
    ASSERT_TRUE(view->GetData(data));
    EXPECT_EQ(std::memcmp(data->GetData(), bytes, 3), 0);

    const std::vector<std::uint8_t> v0 = FromHex("4F 52 4C 4D 13 00 00 00 5C 00 00 05 00 00 00 00 00 00 00");
    COrluneReadOnlyMemStorage storage(v0.data(), static_cast<std::uint32_t>(v0.size()), 4096);
    const auto kept = loaded->m_spData;
    ASSERT_TRUE(loaded->Load(storage));
    EXPECT_EQ(loaded->GetType(), 9u);
    EXPECT_EQ(loaded->m_spData, kept);
}

TEST(PictureMessageTest, ViewsReadTheMessage) {
    auto jpeg = std::make_shared<COrluneMemoryBuffer>();
    const std::uint8_t bytes[] = {0xFF, 0xD8, 0xFF, 0xD9};
    jpeg->WriteBytes(bytes, 4);

    COrluneMessageFrameSend thumbnail;
    thumbnail.m_nMCSId = 1001;
    thumbnail.SetImageBuffer(jpeg);
    EXPECT_EQ(thumbnail.GetImageBuffer(), jpeg);  // shared, not copied
    const auto loaded = Rebuild<COrluneMessageFrameSend>(thumbnail);
    ASSERT_TRUE(loaded);
    const std::shared_ptr<IScreenThumbnailResponseData> view = loaded;
    EXPECT_EQ(view->GetMCSId(), 1001);
    EXPECT_EQ(view->GetId(), "");
    ASSERT_TRUE(view->GetImageBuffer());
    EXPECT_NE(view->GetImageBuffer(), jpeg);
    EXPECT_EQ(view->GetImageBuffer()->GetLength(), 4u);
    EXPECT_EQ(view->GetImageBuffer()->GetCapacity(), 4u);

    COrluneMessageLiveViewFrameSend frame;
    frame.m_nWidth = 1280;
    frame.m_nHeight = 800;
    frame.m_nMCSId = 1002;
    const auto loadedFrame = Rebuild<COrluneMessageLiveViewFrameSend>(frame);
    ASSERT_TRUE(loadedFrame);
    const std::shared_ptr<IScreenLiveViewFrame> frameView = loadedFrame;
    EXPECT_EQ(frameView->GetWidth(), 1280u);
    EXPECT_EQ(frameView->GetHeight(), 800u);
    EXPECT_EQ(frameView->GetMCSId(), 1002);
    EXPECT_FALSE(frameView->GetImageBuffer());
}

TEST(PictureMessageTest, AnnouncedSizeBeyondTheMessageFails) {
    const std::vector<std::uint8_t> bytes =
        FromHex("4F 52 4C 4D 1B 00 00 00 2C 00 01 00 00 00 00 00 00 00 00 E9 03 05 00 00 00 01 02 03 04");
    EXPECT_FALSE(COrluneMessageFactory::CreateMessage(bytes, static_cast<std::uint32_t>(bytes.size())));
}

TEST(FileTransferTest, ChunkIsReplacedOrDropped) {
    COrluneMessageFileTransfer message;
    const std::vector<std::uint8_t> withChunk = SaveToBytes(*orlune::test::MakeSampleMessage(orlune::eFileTransfer));
    COrluneReadOnlyMemStorage first(withChunk.data(), static_cast<std::uint32_t>(withChunk.size()), 4096);
    ASSERT_TRUE(message.Load(first));
    const auto oldChunk = message.m_spChunk;
    ASSERT_TRUE(oldChunk);
    EXPECT_EQ(oldChunk->GetLength(), 3u);

    COrluneMessageFileTransfer again;
    COrluneReadOnlyMemStorage second(withChunk.data(), static_cast<std::uint32_t>(withChunk.size()), 4096);
    again.m_spChunk = oldChunk;
    ASSERT_TRUE(again.Load(second));
    EXPECT_NE(again.m_spChunk, oldChunk);

    const std::vector<std::uint8_t> without = SaveToBytes(COrluneMessageFileTransfer());
    COrluneReadOnlyMemStorage third(without.data(), static_cast<std::uint32_t>(without.size()), 4096);
    ASSERT_TRUE(again.Load(third));
    EXPECT_FALSE(again.m_spChunk);
}

TEST(DemoStartTest, MemoryOnlyMembersStayZeroAfterLoad) {
    COrluneMessageDemoStart message;
    message.m_nDemoId = 5;
    message.m_nSenderId = 1001;
    message.m_nDisplayIndex = 2;
    const auto loaded = Rebuild<COrluneMessageDemoStart>(message);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->m_nDemoId, 5u);
    EXPECT_EQ(loaded->m_nSenderId, 0);
    EXPECT_EQ(loaded->m_nDisplayIndex, 0);
}

}  // namespace
