#include <gtest/gtest.h>

#include "MessageTestSupport.h"

#include "OrluneMessageBlankScreenText.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageDemoStop.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMessageFileTransferStart.h"
#include "OrluneMessageListNodes.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageTeacherAnnounce.h"

namespace {

std::string TraceOf(const COrluneMessageBase& message) {
    std::string text;
    message.Trace(text);
    return text;
}

std::string Head(const char* name, int version = 1) {
    return std::string("| MessageType: ") + name + "\n| \tm_nMsgVersion: " + std::to_string(version);
}

TEST(TraceTest, TeacherAnnounce) {
    COrluneMessageTeacherAnnounce message;
    message.SetOpenEnrollment(true);
    message.m_strMachineId = std::string("M1\0hidden", 9);
    message.m_strMachineName = u"T\u0141";  // a unit above 255 keeps its low byte
    message.m_strAppVersion = "1.0";
    message.m_nAppBuild = 7;
    message.m_eAppType = static_cast<orlune::ApplicationType>('A');
    EXPECT_EQ(TraceOf(message), Head("COrluneMessageTeacherAnnounce") +
                                    "\n| \tm_nConnectionFlag: 0x8000"
                                    "\n| \tm_strMachineId: M1"
                                    "\n| \tm_strMachineName: TA"
                                    "\n| \tm_strClassroomId: "
                                    "\n| \tm_strClassroomName: "
                                    "\n| \tm_strAppVersion: 1.0"
                                    "\n| \tm_nAppBuild: 7"
                                    "\n| \tstatic_cast<orlune::q_uint8_t>(m_eAppType): A"
                                    "\n| \tm_nSessionId: 0");
}

TEST(TraceTest, BlankScreenTextHasNoHeaderLines) {
    COrluneMessageBlankScreenText message;
    message.m_strText = u"Hi";
    message.m_nFontSize = -3;
    message.m_bBold = true;
    EXPECT_EQ(TraceOf(message),
              "\n| \tm_strText: Hi\n| \tm_strFontName: \n| \tm_nFontSize: -3\n| \tm_nTextColor: 0"
              "\n| \tm_nBackColor: 0\n| \tm_eTextAlign: 1\n| \tm_bBold: 1\n| \tm_bUnderline: 0\n| \tm_bItalic: 0");
}

TEST(TraceTest, ListsRepeatTheirLabel) {
    COrluneMessageListNodes nodes;
    nodes.m_domain = 4;
    nodes.m_vecIds = {1, 2};
    EXPECT_EQ(TraceOf(nodes),
              Head("COrluneMessageListNodes") + "\n| \tm_domain: 4\n| \tm_vecIds[nIndex]: 1\n| \tm_vecIds[nIndex]: 2");

    COrluneMessageChannelAdmit admit;
    admit.m_reason = -1;
    admit.m_vecUserIds = {1001};
    EXPECT_EQ(TraceOf(admit), Head("COrluneMessageChannelAdmit") +
                                  "\n| \tm_Domain: 0\n| \tm_owner_id: 0\n| \tm_Channel_id: 0\n| \tm_reason: -1"
                                  "\n| \tnCount: 1\n| \tm_vecUserIds[nIndex]: 1001");
}

TEST(TraceTest, TileWritesPositionAndDepthAsRawBytes) {
    COrluneMessageDemoTile message;
    message.SetTile(orlune::test::MakeJpegTile('B', 'C', 64, 32, ' ', {1, 2, 3}));
    EXPECT_EQ(TraceOf(message), Head("COrluneMessageDemoTile") +
                                    "\n| \tm_spTile->GetGridRow(): B\n| \tm_spTile->GetGridCol(): C"
                                    "\n| \tm_spTile->GetWidth(): 64\n| \tm_spTile->GetHeight(): 32"
                                    "\n| \tm_spTile->GetPixelDepth():  \n| \tm_DataSize: 3");
}

TEST(TraceTest, MemoryOnlyMembersWhereTraced) {
    COrluneMessageStudentData data;
    data.m_nIPAddress = 16777343;
    const std::string dataTrace = TraceOf(data);
    EXPECT_EQ(dataTrace.substr(dataTrace.rfind('\n')), "\n| \tm_nIPAddress: 16777343");

    COrluneMessageCommandConfirm confirm;
    confirm.m_nCommandId = 16;
    confirm.m_nSendingNode = -1;
    confirm.m_nSenderId = 2;
    confirm.m_nChannelId = 3;
    EXPECT_EQ(TraceOf(confirm), Head("COrluneMessageCommandConfirm") +
                                    "\n| \tm_nCommandId: 16\n| \tm_nSendingNode: -1\n| \tm_nSenderId: 2"
                                    "\n| \tm_nChannelId: 3");

    COrluneMessageDemoStart start;
    start.m_nDisplayIndex = 'x';
    const std::string startTrace = TraceOf(start);
    EXPECT_EQ(startTrace.substr(startTrace.rfind('\n')), "\n| \tm_nDisplayIndex: x");

    COrluneMessageDemoStop stop;
    stop.m_nChannelId = 1001;
    EXPECT_EQ(TraceOf(stop), Head("COrluneMessageDemoStop") + "\n| \tm_nChannelId: 1001");

    COrluneMessageShowcaseStart showcase;
    showcase.m_nChannelId = 77;
    EXPECT_EQ(TraceOf(showcase).find("m_nChannelId"), std::string::npos);

    COrluneMessageFileTransferStart transfer;
    transfer.m_nIPAddress = 5;
    transfer.m_nPort = 6;
    EXPECT_EQ(TraceOf(transfer),
              Head("COrluneMessageFileTransferStart") + "\n| \tm_nIPAddress: 5\n| \tm_nPort: 6\n| \tm_strFileName: ");

    COrluneMessageDataContainer container;
    container.SetType(3);
    const std::uint8_t bytes[] = {1, 2};
    container.SetData(2, bytes);
    EXPECT_EQ(TraceOf(container), Head("COrluneMessageDataContainer") + "\n| \tm_nType: 3\n| \tm_DataSize: 2");
}

}  // namespace
