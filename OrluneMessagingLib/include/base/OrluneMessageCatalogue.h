#pragma once

// The message catalogue: every wire message and local event, declared once.
// The type enumeration, the factory, the multipoint layer's side check and the tests' list of samples all follow
// from these rows. A new message is one row here, its class (header in include/<area>/, source in src/<area>/, listed
// in this library's CMakeLists.txt), its include in the factory and its sample in the tests; the packet parser needs
// a case only when the receiver fills in members that the sender never transmits.
//
// ORLUNE_MESSAGE_CATALOGUE(X) calls X(type, number, class, side, area) once per row:
//   type    the enumerator of orlune::MessageType
//   number  its value: 16 bits in the header on the wire; below 200 a wire
//           message, from 200 on a local event that never leaves the process
//   class   what the factory makes for it
//   side    which side of a multipoint link takes it straight from its peer:
//           Top (the top provider takes the lower nodes' requests), Lower (a
//           lower node takes the top's answers and announcements), Both, or
//           Neither (it travels inside channel data, as a datagram, or never
//           leaves the process); a node that took the other side's messages
//           would let a peer rewrite its link ids or its channel table
//   area    the folder of include/ and src/ that holds the class

// clang-format off
#define ORLUNE_MESSAGE_CATALOGUE(X)                                                                     \
    /* Discovery. */                                                                                    \
    X(eTeacherAnnounce,          1,   COrluneMessageTeacherAnnounce,          Neither, discovery)       \
    X(eStudentAnnounce,          2,   COrluneMessageStudentAnnounce,          Neither, discovery)       \
    X(eTeacherLeaving,           3,   COrluneMessageTeacherLeaving,           Neither, discovery)       \
    X(eStudentLeaving,           4,   COrluneMessageStudentLeaving,           Neither, discovery)       \
    X(eStudentConnectRequest,    5,   COrluneMessageStudentConnectRequest,    Neither, discovery)       \
    X(eTeacherConnectRequest,    6,   COrluneMessageTeacherConnectRequest,    Neither, discovery)       \
    /* Multipoint communication. */                                                                     \
    X(eDomainConnectRequest,     10,  COrluneMessageDomainConnectRequest,     Top,     mcs)             \
    X(eDomainConnectResponse,    11,  COrluneMessageDomainConnectResponse,    Lower,   mcs)             \
    X(eListNodes,                12,  COrluneMessageListNodes,                Top,     mcs)             \
    X(eUserIdRequest,            13,  COrluneMessageUserIdRequest,            Top,     mcs)             \
    X(eUserIdResponse,           14,  COrluneMessageUserIdResponse,           Lower,   mcs)             \
    X(eChannelJoinRequest,       15,  COrluneMessageChannelJoinRequest,       Top,     mcs)             \
    X(eChannelJoinResponse,      16,  COrluneMessageChannelJoinResponse,      Lower,   mcs)             \
    X(eDeleteListUsers,          18,  COrluneMessageDeleteListUsers,          Top,     mcs)             \
    X(eDomainDisconnect,         19,  COrluneMessageDomainDisconnect,         Both,    mcs)             \
    X(eChannelSend,              20,  COrluneMessageChannelSend,              Both,    mcs)             \
    X(eChannelAdmit,             21,  COrluneMessageChannelAdmit,             Lower,   mcs)             \
    X(eChannelExpel,             22,  COrluneMessageChannelExpel,             Lower,   mcs)             \
    /* Classroom commands. */                                                                           \
    X(eLockKeyboard,             30,  COrluneMessageLockKeyboard,             Neither, commands)        \
    X(eLockKeyboardStop,         31,  COrluneMessageLockKeyboardStop,         Neither, commands)        \
    X(eBlankScreenText,          32,  COrluneMessageBlankScreenText,          Neither, commands)        \
    X(eBlankScreenImage,         33,  COrluneMessageBlankScreenImage,         Neither, commands)        \
    X(eBlankScreenStop,          34,  COrluneMessageBlankScreenStop,          Neither, commands)        \
    X(eWebFilterStart,           35,  COrluneMessageWebFilterStart,           Neither, commands)        \
    X(eWebFilterStop,            36,  COrluneMessageWebFilterStop,            Neither, commands)        \
    /* Thumbnails and live view. */                                                                     \
    X(eFrameRequest,             40,  COrluneMessageFrameRequest,             Neither, pictures)        \
    X(eFrameSend,                41,  COrluneMessageFrameSend,                Neither, pictures)        \
    X(eLiveViewStart,            42,  COrluneMessageLiveViewStart,            Neither, pictures)        \
    X(eLiveViewStop,             43,  COrluneMessageLiveViewStop,             Neither, pictures)        \
    X(eLiveViewFrameSend,        44,  COrluneMessageLiveViewFrameSend,        Neither, pictures)        \
    /* Demo, showcase and remote control. */                                                            \
    X(eDemoStart,                50,  COrluneMessageDemoStart,                Neither, demo)            \
    X(eDemoStop,                 51,  COrluneMessageDemoStop,                 Neither, demo)            \
    X(eDemoSetPreferences,       52,  COrluneMessageDemoSetPreferences,       Neither, demo)            \
    X(eDemoActivate,             53,  COrluneMessageDemoActivate,             Neither, demo)            \
    X(eDemoMoveCursor,           54,  COrluneMessageDemoMoveCursor,           Neither, demo)            \
    X(eDemoFrameEnd,             55,  COrluneMessageDemoFrameEnd,             Neither, demo)            \
    X(eDemoTile,                 56,  COrluneMessageDemoTile,                 Neither, demo)            \
    X(eShowcaseStart,            65,  COrluneMessageShowcaseStart,            Neither, demo)            \
    X(eShowcaseStop,             66,  COrluneMessageShowcaseStop,             Neither, demo)            \
    X(eRemoteControlStart,       70,  COrluneMessageRemoteControlStart,       Neither, demo)            \
    X(eRemoteControlStop,        71,  COrluneMessageRemoteControlStop,        Neither, demo)            \
    X(eRemoteControlUpdateTiles, 72,  COrluneMessageRemoteControlUpdateTiles, Neither, demo)            \
    X(eRemoteControlHookCommand, 73,  COrluneMessageRemoteControlHookCommand, Neither, demo)            \
    X(eRemoteControlActivate,    74,  COrluneMessageRemoteControlActivate,    Neither, demo)            \
    X(eRemoteControlFrameEnd,    75,  COrluneMessageRemoteControlFrameEnd,    Neither, demo)            \
    X(eHandShake,                80,  COrluneMessageHandShake,                Neither, demo)            \
    /* File transfer. */                                                                                \
    X(eFileTransfer,             81,  COrluneMessageFileTransfer,             Neither, filetransfer)    \
    X(eFileTransferStart,        82,  COrluneMessageFileTransferStart,        Neither, filetransfer)    \
    X(eFileTransferStop,         83,  COrluneMessageFileTransferStop,         Neither, filetransfer)    \
    X(eFileTransferRequest,      84,  COrluneMessageFileTransferRequest,      Neither, filetransfer)    \
    /* Student data, confirmation, data container, control, demo connect. */                            \
    X(eStudentData,              90,  COrluneMessageStudentData,              Neither, commands)        \
    X(eCommandConfirm,           91,  COrluneMessageCommandConfirm,           Neither, commands)        \
    /* At the top a bare data container would skip the channel acceptance. */                           \
    X(eDataContainer,            92,  COrluneMessageDataContainer,            Lower,   commands)        \
    X(eControl,                  93,  COrluneMessageControl,                  Neither, commands)        \
    X(eConnectRequest,           94,  COrluneMessageConnectRequest,           Neither, commands)        \
    /* Local events. */                                                                                 \
    X(eEventGlobal,              200, COrluneEventGlobal,                     Neither, events)          \
    X(eEventLocal,               201, COrluneEventLocal,                      Neither, events)          \
    X(eEventMemoryStorage,       202, COrluneEventMemoryStorage,              Neither, events)          \
    X(eEventNetworkError,        203, COrluneEventNetworkError,               Neither, events)          \
    X(eEventConnectionState,     204, COrluneEventConnectionState,            Neither, events)          \
    X(eEventMCSSendData,         205, COrluneEventMCSSendData,                Neither, events)          \
    X(eEventStudentLeave,        206, COrluneEventStudentLeave,               Neither, events)          \
    X(eEventStudentDismissed,    207, COrluneEventStudentDismissed,           Neither, events)          \
    X(eEventFileProgress,        208, COrluneEventFileProgress,               Neither, events)          \
    X(eEventFileTask,            209, COrluneEventFileTask,                   Neither, events)          \
    X(eEventUpdateFrame,         210, COrluneEventUpdateFrame,                Neither, events)          \
    X(eEventWakeOnLAN,           211, COrluneEventWakeOnLAN,                  Neither, events)
// clang-format on
