#pragma once

#include <cstdint>

namespace orlune {

// Message type numbers: 32 bits in memory, 16 bits in the header on the
// wire. Values below 200 are wire messages, 200 to 211 local events that
// never leave the process; the numbers between them are unassigned.
enum MessageType : std::uint32_t {
    eUnknownMessage = 0,

    // Discovery.
    eTeacherAnnounce = 1,
    eStudentAnnounce = 2,
    eTeacherLeaving = 3,
    eStudentLeaving = 4,
    eStudentConnectRequest = 5,
    eTeacherConnectRequest = 6,

    // Multipoint communication.
    eDomainConnectRequest = 10,
    eDomainConnectResponse = 11,
    eListNodes = 12,
    eUserIdRequest = 13,
    eUserIdResponse = 14,
    eChannelJoinRequest = 15,
    eChannelJoinResponse = 16,
    eDeleteListUsers = 18,
    eDomainDisconnect = 19,
    eChannelSend = 20,
    eChannelAdmit = 21,
    eChannelExpel = 22,

    // Classroom commands.
    eLockKeyboard = 30,
    eLockKeyboardStop = 31,
    eBlankScreenText = 32,
    eBlankScreenImage = 33,
    eBlankScreenStop = 34,
    eWebFilterStart = 35,
    eWebFilterStop = 36,

    // Thumbnails and live view.
    eFrameRequest = 40,
    eFrameSend = 41,
    eLiveViewStart = 42,
    eLiveViewStop = 43,
    eLiveViewFrameSend = 44,

    // Demo, showcase and remote control.
    eDemoStart = 50,
    eDemoStop = 51,
    eDemoSetPreferences = 52,
    eDemoActivate = 53,
    eDemoMoveCursor = 54,
    eDemoFrameEnd = 55,
    eDemoTile = 56,
    eShowcaseStart = 65,
    eShowcaseStop = 66,
    eRemoteControlStart = 70,
    eRemoteControlStop = 71,
    eRemoteControlUpdateTiles = 72,
    eRemoteControlHookCommand = 73,
    eRemoteControlActivate = 74,
    eRemoteControlFrameEnd = 75,
    eHandShake = 80,

    // File transfer.
    eFileTransfer = 81,
    eFileTransferStart = 82,
    eFileTransferStop = 83,
    eFileTransferRequest = 84,

    // Student data, confirmation, data container, control, demo connect.
    eStudentData = 90,
    eCommandConfirm = 91,
    eDataContainer = 92,
    eControl = 93,
    eConnectRequest = 94,

    // Local events.
    eEventGlobal = 200,
    eEventLocal = 201,
    eEventMemoryStorage = 202,
    eEventNetworkError = 203,
    eEventConnectionState = 204,
    eEventMCSSendData = 205,
    eEventStudentLeave = 206,
    eEventStudentDismissed = 207,
    eEventFileProgress = 208,
    eEventFileTask = 209,
    eEventUpdateFrame = 210,
    eEventWakeOnLAN = 211,
};

}  // namespace orlune
