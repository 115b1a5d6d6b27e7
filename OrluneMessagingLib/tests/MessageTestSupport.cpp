#include "MessageTestSupport.h"

#include <cstdio>

#include "OrluneMemStorage.h"
#include "OrluneMessageFactory.h"
#include "OrluneTile.h"

#include "OrluneApplicationInfoMessage.h"
#include "OrluneChannelJoinMessage.h"
#include "OrluneChannelUsersMessage.h"
#include "OrluneDomainConnectMessage.h"
#include "OrluneTileMessage.h"
#include "OrluneUserIdMessage.h"

#include "OrluneMessageBlankScreenImage.h"
#include "OrluneMessageBlankScreenText.h"
#include "OrluneMessageChannelAdmit.h"
#include "OrluneMessageChannelExpel.h"
#include "OrluneMessageChannelJoinRequest.h"
#include "OrluneMessageChannelJoinResponse.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageConnectRequest.h"
#include "OrluneMessageControl.h"
#include "OrluneMessageDataContainer.h"
#include "OrluneMessageDeleteListUsers.h"
#include "OrluneMessageDemoActivate.h"
#include "OrluneMessageDemoFrameEnd.h"
#include "OrluneMessageDemoMoveCursor.h"
#include "OrluneMessageDemoSetPreferences.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageDemoTile.h"
#include "OrluneMessageDomainConnectRequest.h"
#include "OrluneMessageDomainConnectResponse.h"
#include "OrluneMessageDomainDisconnect.h"
#include "OrluneMessageFileTransfer.h"
#include "OrluneMessageFileTransferRequest.h"
#include "OrluneMessageFileTransferStart.h"
#include "OrluneMessageFileTransferStop.h"
#include "OrluneMessageFrameRequest.h"
#include "OrluneMessageFrameSend.h"
#include "OrluneMessageHandShake.h"
#include "OrluneMessageListNodes.h"
#include "OrluneMessageLiveViewFrameSend.h"
#include "OrluneMessageLiveViewStart.h"
#include "OrluneMessageRemoteControlActivate.h"
#include "OrluneMessageRemoteControlHookCommand.h"
#include "OrluneMessageRemoteControlStart.h"
#include "OrluneMessageRemoteControlUpdateTiles.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageStudentLeaving.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherConnectRequest.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMessageUserIdResponse.h"

namespace orlune::test {

namespace {

void FillDomainConnect(COrluneDomainConnectMessage& m) {
    m.m_calling_node = -0x0102030405060708LL;
    m.m_calling_domain = 0x5250454D;
    m.m_called_domain = 0x11223344;
    m.m_up_connection = 1;
    m.m_maximum_channels = 101;
    m.m_maximum_users = 102;
    m.m_maximum_tokens = 103;
    m.m_number_of_priorities = 4;
    m.m_minimum_throughput = 105;
    m.m_maximum_domain_height = 6;
    m.m_maximum_pdu_size = 65535;
    m.m_protocol_version = 2;
    m.m_result = -7;
    m.m_segmentation = 0xC0;
}

void FillUserId(COrluneUserIdMessage& m) {
    m.m_requestingNode = 0x7FEEDDCCBBAA9988LL;
    m.m_domain = 0x5250454D;
    m.m_userHandle = 77;
    m.m_userId = 1001;
    m.m_reason = -3;
}

void FillChannelJoin(COrluneChannelJoinMessage& m) {
    m.m_nDomain = 0x5250454D;
    m.m_nNodeId = -42;
    m.m_nUserId = 1002;
    m.m_nChannelId = 1003;
    m.m_nResult = 5;
    m.m_nOwnerId = 1004;
}

void FillChannelUsers(COrluneChannelUsersMessage& m) {
    m.m_Domain = 0x5250454D;
    m.m_owner_id = 1001;
    m.m_Channel_id = 1005;
    m.m_reason = -2;
    m.m_vecUserIds = {1002, 1003, 65535};
}

void FillTile(COrluneTileMessage& m) {
    m.SetTile(MakeJpegTile(2, 3, 64, 48, 32, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0xFF, 0xD9}));
}

void FillApplicationInfo(COrluneApplicationInfoMessage& m, const std::string& version, std::uint32_t build,
                         std::uint32_t session) {
    m.m_strAppVersion = version;
    m.m_nAppBuild = build;
    m.m_eAppType = eApplicationOrlune;
    m.m_nSessionId = session;
}

}  // namespace

std::vector<MessageType> AllMessageTypes() {
    std::vector<MessageType> types;
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
        const auto type = static_cast<MessageType>(value);
        if (COrluneMessageFactory::CreateMessage(type)) {
            types.push_back(type);
        }
    }
    return types;
}

std::vector<MessageType> CatalogueTypes() {
    std::vector<MessageType> types;
    for (const MessageCatalogueEntry& entry : kMessageCatalogue) {
        types.push_back(entry.m_eType);
    }
    return types;
}

std::vector<MessageType> WireMessageTypes() {
    std::vector<MessageType> types;
    for (MessageType type : CatalogueTypes()) {
        if (type < eEventGlobal) {
            types.push_back(type);
        }
    }
    return types;
}

std::shared_ptr<COrluneMessageBase> MakeSampleMessage(MessageType type) {
    std::shared_ptr<COrluneMessageBase> message = COrluneMessageFactory::CreateMessage(type);
    switch (type) {
        case eTeacherAnnounce: {
            auto& m = As<COrluneMessageTeacherAnnounce>(message);
            m.SetOpenEnrollment(true);
            m.m_nConnectionFlag |= 1;
            m.m_strMachineId = "4C0FFEE0-1111-2222-3333-444455556666";
            m.m_strMachineName = u"Teacher's Mac \u00e9";
            m.m_strClassroomId = "C1";
            m.m_strClassroomName = u"Room 4B";
            FillApplicationInfo(m, "1.0.3", 1234, 9);
            return message;
        }
        case eStudentAnnounce: {
            auto& m = As<COrluneMessageStudentAnnounce>(message);
            m.m_strMachineId = "S-ID";
            m.m_strMachineName = u"Student 1";
            FillApplicationInfo(m, "1.0", 77, 3);
            return message;
        }
        case eTeacherLeaving: {
            auto& m = As<COrluneMessageTeacherLeaving>(message);
            m.m_strMachineId = "T-ID";
            m.m_strClassroomId = "C-ID";
            return message;
        }
        case eStudentLeaving:
            As<COrluneMessageStudentLeaving>(message).m_strMachineId = "S-ID";
            return message;
        case eStudentConnectRequest: {
            auto& m = As<COrluneMessageStudentConnectRequest>(message);
            m.m_strClassroomCode = "02RY9Q8";
            m.m_strMachineId = "S-ID";
            m.m_strMachineName = u"Student 2";
            FillApplicationInfo(m, "1.1", 78, 4);
            return message;
        }
        case eTeacherConnectRequest: {
            auto& m = As<COrluneMessageTeacherConnectRequest>(message);
            m.m_strMachineId = "T-ID";
            m.m_strMachineName = u"Teacher";
            m.m_strClassroomId = "C-ID";
            m.m_strClassroomName = u"Physics";
            m.m_strUserMachineId = "S-ID";
            m.m_strUserMachineName = u"Student 3";
            FillApplicationInfo(m, "2.0", 5, 6);
            return message;
        }
        case eDomainConnectRequest:
            FillDomainConnect(As<COrluneMessageDomainConnectRequest>(message));
            return message;
        case eDomainConnectResponse:
            FillDomainConnect(As<COrluneMessageDomainConnectResponse>(message));
            return message;
        case eListNodes: {
            auto& m = As<COrluneMessageListNodes>(message);
            m.m_domain = 0x5250454D;
            m.m_vecIds = {1, 0xFFFFFFFFFFFFFFFFULL, 0x8000000000000000ULL};
            return message;
        }
        case eUserIdRequest:
            FillUserId(As<COrluneMessageUserIdRequest>(message));
            return message;
        case eUserIdResponse:
            FillUserId(As<COrluneMessageUserIdResponse>(message));
            return message;
        case eChannelJoinRequest:
            FillChannelJoin(As<COrluneMessageChannelJoinRequest>(message));
            return message;
        case eChannelJoinResponse:
            FillChannelJoin(As<COrluneMessageChannelJoinResponse>(message));
            return message;
        case eDeleteListUsers: {
            auto& m = As<COrluneMessageDeleteListUsers>(message);
            m.m_domain = 0x5250454D;
            m.AddUserInfo(1001, -5);
            m.AddUserInfo(1002, 0x0102030405060708LL);
            return message;
        }
        case eDomainDisconnect: {
            auto& m = As<COrluneMessageDomainDisconnect>(message);
            m.m_nCallingNode = 12345;
            m.m_nCallingDomain = 0x5250454D;
            m.m_nReason = static_cast<std::int32_t>(0xC065007E);
            return message;
        }
        case eChannelSend: {
            auto& m = As<COrluneMessageChannelSend>(message);
            m.m_nSendingNode = -9;
            m.m_nDomain = 0x5250454D;
            m.m_nSenderId = 1001;
            m.m_nChannelId = 1006;
            m.m_nPriority = 1;
            m.m_nSegmentation = 0xC0;
            // The payload is one whole message: a blank-screen stop.
            const std::vector<std::uint8_t> inner = FromHex("4F 52 4C 4D 0B 00 00 00 22 00 01");
            m.m_Data.WriteBytes(inner.data(), static_cast<std::uint32_t>(inner.size()));
            return message;
        }
        case eChannelAdmit:
            FillChannelUsers(As<COrluneMessageChannelAdmit>(message));
            return message;
        case eChannelExpel:
            FillChannelUsers(As<COrluneMessageChannelExpel>(message));
            return message;
        case eBlankScreenText: {
            auto& m = As<COrluneMessageBlankScreenText>(message);
            m.m_strText = u"Eyes to the front";
            m.m_strFontName = u"Helvetica";
            m.m_nFontSize = -24;
            m.m_nTextColor = 0x000000FF;
            m.m_nBackColor = 0x00FF0000;
            m.m_eTextAlign = eAlignRight;
            m.m_bBold = true;
            m.m_bUnderline = true;
            m.m_bItalic = true;
            return message;
        }
        case eBlankScreenImage:
            As<COrluneMessageBlankScreenImage>(message).m_strFileName = u"attention.png";
            return message;
        case eFrameRequest: {
            auto& m = As<COrluneMessageFrameRequest>(message);
            m.m_nCx = 300;
            m.m_nCy = 170;
            m.m_nQuality = 70;
            return message;
        }
        case eFrameSend: {
            auto& m = As<COrluneMessageFrameSend>(message);
            m.m_nMCSId = 1001;
            m.SetImageBuffer(BufferOf({0xFF, 0xD8, 0x01, 0xFF, 0xD9}));
            return message;
        }
        case eLiveViewStart: {
            auto& m = As<COrluneMessageLiveViewStart>(message);
            m.m_nCompression = 80;
            m.m_nMaxFPS = 1;
            return message;
        }
        case eLiveViewFrameSend: {
            auto& m = As<COrluneMessageLiveViewFrameSend>(message);
            m.m_nWidth = 1920;
            m.m_nHeight = 1080;
            m.m_nMCSId = 1002;
            m.SetImageBuffer(BufferOf({0xFF, 0xD8, 0x02, 0x03, 0xFF, 0xD9}));
            return message;
        }
        case eDemoStart: {
            auto& m = As<COrluneMessageDemoStart>(message);
            m.m_nDisplayOption = IDemoData::eWindow;
            m.m_nSenderIPAddress = 0x0A00000A;
            m.m_nSenderPort = 60003;
            m.m_nDemoId = 5;
            return message;
        }
        case eDemoSetPreferences:
            As<COrluneMessageDemoSetPreferences>(message).m_nDisplayOption = IDemoData::eMiniaturizedWindow;
            return message;
        case eDemoActivate: {
            auto& m = As<COrluneMessageDemoActivate>(message);
            m.m_nDesktopWidth = 1920;
            m.m_nDesktopHeight = 1080;
            m.m_nDesktopOriginX = 0xFFFFFF00;
            m.m_nDesktopOriginY = 10;
            m.m_nBitsPerPixel = 32;
            m.m_nClippedRectLeft = -1;
            m.m_nClippedRectTop = 2;
            m.m_nClippedRectRight = 1920;
            m.m_nClippedRectBottom = 1080;
            return message;
        }
        case eDemoMoveCursor: {
            auto& m = As<COrluneMessageDemoMoveCursor>(message);
            m.m_nXPosition = -1;
            m.m_nYPosition = 2;
            return message;
        }
        case eDemoTile:
            FillTile(As<COrluneMessageDemoTile>(message));
            return message;
        case eShowcaseStart: {
            auto& m = As<COrluneMessageShowcaseStart>(message);
            m.m_nIpAddress = 0x0501A8C0;
            m.m_nPort = 60003;
            m.m_eDisplayOption = IDemoData::eWindow;
            m.m_nDemoId = 8;
            m.m_nSourceMCSId = 1007;
            return message;
        }
        case eRemoteControlStart: {
            auto& m = As<COrluneMessageRemoteControlStart>(message);
            m.m_nIpAddress = 0x0601A8C0;
            m.m_nPort = 60004;
            m.m_eDisplayOption = IDemoData::eMiniaturizedWindow;
            m.m_nDemoId = 9;
            return message;
        }
        case eRemoteControlUpdateTiles:
            FillTile(As<COrluneMessageRemoteControlUpdateTiles>(message));
            return message;
        case eRemoteControlHookCommand: {
            auto& m = As<COrluneMessageRemoteControlHookCommand>(message);
            m.m_eCommandType = COrluneMessageRemoteControlHookCommand::eMouseCommand;
            m.SetMouseXYPos(-2, 3);
            m.m_nMouseFlags = 1u << 5;
            m.m_nKeyScanCode = 0x9E;
            m.m_nVirtualKey = 0x41;
            return message;
        }
        case eRemoteControlActivate: {
            auto& m = As<COrluneMessageRemoteControlActivate>(message);
            m.m_nSourceDesktopWidth = 2560;
            m.m_nSourceDesktopHeight = 1440;
            m.m_nDesktopOriginX = -1920;
            m.m_nDesktopOriginY = 0x12345;
            m.m_nPreferredBitsPerPixel = 32;
            m.m_wLeftSourceClippedRect = -5;
            m.m_wTopSourceClippedRect = 6;
            m.m_wRightSourceClippedRect = 2560;
            m.m_wBottomSourceClippedRect = 1440;
            return message;
        }
        case eHandShake:
            As<COrluneMessageHandShake>(message).m_nMCSId = 1008;
            return message;
        case eFileTransfer: {
            auto& m = As<COrluneMessageFileTransfer>(message);
            m.m_strFileName = u"notes.txt";
            m.m_nFileId = 0x1122334455667788ULL;
            m.m_nFileSize = 1ULL << 40;
            m.m_nFileOffset = 4096;
            m.m_spChunk = BufferOf({'a', 'b', 'c'});
            return message;
        }
        case eFileTransferStart: {
            auto& m = As<COrluneMessageFileTransferStart>(message);
            m.m_nPort = 60005;
            m.m_strFileName = u"notes.txt";
            return message;
        }
        case eFileTransferStop:
            As<COrluneMessageFileTransferStop>(message).m_strFileName = u"stop.txt";
            return message;
        case eFileTransferRequest:
            As<COrluneMessageFileTransferRequest>(message).m_strFileName = u"request.txt";
            return message;
        case eStudentData: {
            auto& m = As<COrluneMessageStudentData>(message);
            m.m_strUsername = u"Ada Lovelace";
            m.m_strNickname = u"Ada";
            m.m_strClassroomName = u"Maths";
            m.m_nMCSId = 1009;
            m.m_strMachineName = u"ada-laptop";
            m.m_strMachineId = "C02XYZ";
            m.m_strOSName = u"Debian 12";
            m.m_strAppVersion = "1.0";
            m.m_nAppBuild = 12;
            m.m_nAppType = 2;
            m.m_nMACAddress = 0x060504030201ULL;
            return message;
        }
        case eCommandConfirm:
            As<COrluneMessageCommandConfirm>(message).m_nCommandId = eChannelJoinResponse;
            return message;
        case eDataContainer: {
            auto& m = As<COrluneMessageDataContainer>(message);
            m.SetType(0xABCDEF01);
            const std::uint8_t data[] = {1, 0, 2, 0};
            m.SetData(sizeof(data), data);
            return message;
        }
        case eControl:
            As<COrluneMessageControl>(message).m_eControlCommand = eControlLogOff;
            return message;
        case eConnectRequest: {
            auto& m = As<COrluneMessageConnectRequest>(message);
            m.m_nSourceId = 1010;
            m.m_nTargetId = 7;
            return message;
        }
        case eLockKeyboard:
        case eLockKeyboardStop:
        case eBlankScreenStop:
        case eWebFilterStart:
        case eWebFilterStop:
        case eLiveViewStop:
        case eDemoStop:
        case eDemoFrameEnd:
        case eShowcaseStop:
        case eRemoteControlStop:
        case eRemoteControlFrameEnd:
            // Header-only messages have nothing to fill.
            return message;
        default:
            break;
    }
    // No sample: a local event, or a wire message whose sample is missing
    // here (a test lists those).
    return nullptr;
}

std::shared_ptr<COrluneMemoryBuffer> BufferOf(const std::vector<std::uint8_t>& bytes) {
    auto buffer = std::make_shared<COrluneMemoryBuffer>();
    buffer->WriteBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return buffer;
}

std::shared_ptr<IOrluneTile> MakeJpegTile(std::int8_t row, std::int8_t col, std::uint16_t width, std::uint16_t height,
                                          std::uint8_t depth, const std::vector<std::uint8_t>& pixels) {
    std::shared_ptr<IOrluneTile> tile = CreateOrluneTile(eImageJpeg);
    tile->SetGridRow(row);
    tile->SetGridCol(col);
    tile->SetWidth(width);
    tile->SetHeight(height);
    tile->SetPixelDepth(depth);
    if (!pixels.empty()) {
        tile->SetPixelData(pixels.data(), static_cast<std::uint32_t>(pixels.size()));
    }
    return tile;
}

std::vector<std::uint8_t> SaveToBytes(const COrluneMessageBase& message) {
    COrluneMemStorage storage;
    if (!message.Save(storage)) {
        return {};
    }
    std::uint32_t written = 0;
    storage.GetWrittenBytesCount(written);
    const std::uint8_t* data = storage.GetAsMemoryBuffer();
    return std::vector<std::uint8_t>(data, data + written);
}

std::vector<std::vector<std::uint8_t>> DemoGeometryProbe(std::uint16_t width, std::uint16_t height,
                                                         std::int16_t marker) {
    COrluneMessageDemoActivate activate;
    activate.m_nDesktopWidth = width;
    activate.m_nDesktopHeight = height;
    activate.m_nBitsPerPixel = 32;
    activate.m_nClippedRectRight = static_cast<std::int16_t>(width);
    activate.m_nClippedRectBottom = static_cast<std::int16_t>(height);
    COrluneMessageDemoMoveCursor cursor;
    cursor.m_nXPosition = marker;
    return {SaveToBytes(activate), SaveToBytes(COrluneMessageDemoFrameEnd()), SaveToBytes(cursor)};
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ') {
            digits.push_back(c);
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += digits;
    }
    return text;
}

}  // namespace orlune::test
