#include "OrluneMessageFactory.h"

#include <string>

#include "OrluneBaseStorage.h"
#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneReadOnlyMemStorage.h"

#include "OrluneEventConnectionState.h"
#include "OrluneEventFileProgress.h"
#include "OrluneEventFileTask.h"
#include "OrluneEventGlobal.h"
#include "OrluneEventLocal.h"
#include "OrluneEventMCSSendData.h"
#include "OrluneEventMemoryStorage.h"
#include "OrluneEventNetworkError.h"
#include "OrluneEventStudentDismissed.h"
#include "OrluneEventStudentLeave.h"
#include "OrluneEventUpdateFrame.h"
#include "OrluneEventWakeOnLAN.h"
#include "OrluneMessageBlankScreenImage.h"
#include "OrluneMessageBlankScreenStop.h"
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
#include "OrluneMessageDemoStop.h"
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
#include "OrluneMessageLiveViewStop.h"
#include "OrluneMessageLockKeyboard.h"
#include "OrluneMessageLockKeyboardStop.h"
#include "OrluneMessageRemoteControlActivate.h"
#include "OrluneMessageRemoteControlFrameEnd.h"
#include "OrluneMessageRemoteControlHookCommand.h"
#include "OrluneMessageRemoteControlStart.h"
#include "OrluneMessageRemoteControlStop.h"
#include "OrluneMessageRemoteControlUpdateTiles.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageShowcaseStop.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageStudentLeaving.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherConnectRequest.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrluneMessageUserIdRequest.h"
#include "OrluneMessageUserIdResponse.h"
#include "OrluneMessageWebFilterStart.h"
#include "OrluneMessageWebFilterStop.h"

namespace {

// The highest assigned type number; a header naming a higher one is no
// header of ours.
constexpr std::uint32_t kLastMessageType = orlune::eEventWakeOnLAN;
// Received bytes are only read, never grown; the step is what every reader
// passes.
constexpr std::uint32_t kReadStep = 4096;

// A reading view over the first count bytes; they are read in place, never
// copied, grown or freed.
COrluneReadOnlyMemStorage ViewOf(const std::vector<std::uint8_t>& bytes, std::uint32_t count) {
    return COrluneReadOnlyMemStorage(bytes.data(), count, kReadStep);
}

}  // namespace

std::shared_ptr<COrluneMessageBase> COrluneMessageFactory::CreateMessage(orlune::MessageType type) {
    using namespace orlune;
    switch (type) {
        case eTeacherAnnounce:
            return std::make_shared<COrluneMessageTeacherAnnounce>();
        case eStudentAnnounce:
            return std::make_shared<COrluneMessageStudentAnnounce>();
        case eTeacherLeaving:
            return std::make_shared<COrluneMessageTeacherLeaving>();
        case eStudentLeaving:
            return std::make_shared<COrluneMessageStudentLeaving>();
        case eStudentConnectRequest:
            return std::make_shared<COrluneMessageStudentConnectRequest>();
        case eTeacherConnectRequest:
            return std::make_shared<COrluneMessageTeacherConnectRequest>();

        case eDomainConnectRequest:
            return std::make_shared<COrluneMessageDomainConnectRequest>();
        case eDomainConnectResponse:
            return std::make_shared<COrluneMessageDomainConnectResponse>();
        case eListNodes:
            return std::make_shared<COrluneMessageListNodes>();
        case eUserIdRequest:
            return std::make_shared<COrluneMessageUserIdRequest>();
        case eUserIdResponse:
            return std::make_shared<COrluneMessageUserIdResponse>();
        case eChannelJoinRequest:
            return std::make_shared<COrluneMessageChannelJoinRequest>();
        case eChannelJoinResponse:
            return std::make_shared<COrluneMessageChannelJoinResponse>();
        case eDeleteListUsers:
            return std::make_shared<COrluneMessageDeleteListUsers>();
        case eDomainDisconnect:
            return std::make_shared<COrluneMessageDomainDisconnect>();
        case eChannelSend:
            return std::make_shared<COrluneMessageChannelSend>();
        case eChannelAdmit:
            return std::make_shared<COrluneMessageChannelAdmit>();
        case eChannelExpel:
            return std::make_shared<COrluneMessageChannelExpel>();

        case eLockKeyboard:
            return std::make_shared<COrluneMessageLockKeyboard>();
        case eLockKeyboardStop:
            return std::make_shared<COrluneMessageLockKeyboardStop>();
        case eBlankScreenText:
            return std::make_shared<COrluneMessageBlankScreenText>();
        case eBlankScreenImage:
            return std::make_shared<COrluneMessageBlankScreenImage>();
        case eBlankScreenStop:
            return std::make_shared<COrluneMessageBlankScreenStop>();
        case eWebFilterStart:
            return std::make_shared<COrluneMessageWebFilterStart>();
        case eWebFilterStop:
            return std::make_shared<COrluneMessageWebFilterStop>();

        case eFrameRequest:
            return std::make_shared<COrluneMessageFrameRequest>();
        case eFrameSend:
            return std::make_shared<COrluneMessageFrameSend>();
        case eLiveViewStart:
            return std::make_shared<COrluneMessageLiveViewStart>();
        case eLiveViewStop:
            return std::make_shared<COrluneMessageLiveViewStop>();
        case eLiveViewFrameSend:
            return std::make_shared<COrluneMessageLiveViewFrameSend>();

        case eDemoStart:
            return std::make_shared<COrluneMessageDemoStart>();
        case eDemoStop:
            return std::make_shared<COrluneMessageDemoStop>();
        case eDemoSetPreferences:
            return std::make_shared<COrluneMessageDemoSetPreferences>();
        case eDemoActivate:
            return std::make_shared<COrluneMessageDemoActivate>();
        case eDemoMoveCursor:
            return std::make_shared<COrluneMessageDemoMoveCursor>();
        case eDemoFrameEnd:
            return std::make_shared<COrluneMessageDemoFrameEnd>();
        case eDemoTile:
            return std::make_shared<COrluneMessageDemoTile>();
        case eShowcaseStart:
            return std::make_shared<COrluneMessageShowcaseStart>();
        case eShowcaseStop:
            return std::make_shared<COrluneMessageShowcaseStop>();
        case eRemoteControlStart:
            return std::make_shared<COrluneMessageRemoteControlStart>();
        case eRemoteControlStop:
            return std::make_shared<COrluneMessageRemoteControlStop>();
        case eRemoteControlUpdateTiles:
            return std::make_shared<COrluneMessageRemoteControlUpdateTiles>();
        case eRemoteControlHookCommand:
            return std::make_shared<COrluneMessageRemoteControlHookCommand>();
        case eRemoteControlActivate:
            return std::make_shared<COrluneMessageRemoteControlActivate>();
        case eRemoteControlFrameEnd:
            return std::make_shared<COrluneMessageRemoteControlFrameEnd>();
        case eHandShake:
            return std::make_shared<COrluneMessageHandShake>();

        case eFileTransfer:
            return std::make_shared<COrluneMessageFileTransfer>();
        case eFileTransferStart:
            return std::make_shared<COrluneMessageFileTransferStart>();
        case eFileTransferStop:
            return std::make_shared<COrluneMessageFileTransferStop>();
        case eFileTransferRequest:
            return std::make_shared<COrluneMessageFileTransferRequest>();

        case eStudentData:
            return std::make_shared<COrluneMessageStudentData>();
        case eCommandConfirm:
            return std::make_shared<COrluneMessageCommandConfirm>();
        case eDataContainer:
            return std::make_shared<COrluneMessageDataContainer>();
        case eControl:
            return std::make_shared<COrluneMessageControl>();
        case eConnectRequest:
            return std::make_shared<COrluneMessageConnectRequest>();

        case eEventGlobal:
            return std::make_shared<COrluneEventGlobal>();
        case eEventLocal:
            return std::make_shared<COrluneEventLocal>();
        case eEventMemoryStorage:
            return std::make_shared<COrluneEventMemoryStorage>();
        case eEventNetworkError:
            return std::make_shared<COrluneEventNetworkError>();
        case eEventConnectionState:
            return std::make_shared<COrluneEventConnectionState>();
        case eEventMCSSendData:
            return std::make_shared<COrluneEventMCSSendData>();
        case eEventStudentLeave:
            return std::make_shared<COrluneEventStudentLeave>();
        case eEventStudentDismissed:
            return std::make_shared<COrluneEventStudentDismissed>();
        case eEventFileProgress:
            return std::make_shared<COrluneEventFileProgress>();
        case eEventFileTask:
            return std::make_shared<COrluneEventFileTask>();
        case eEventUpdateFrame:
            return std::make_shared<COrluneEventUpdateFrame>();
        case eEventWakeOnLAN:
            return std::make_shared<COrluneEventWakeOnLAN>();

        case eUnknownMessage:
            break;
    }
    return nullptr;
}

std::shared_ptr<COrluneMessageBase> COrluneMessageFactory::CreateMessage(COrluneBaseStorage& storage) {
    return ORLUNE_GUARDED(std::shared_ptr<COrluneMessageBase>(), [&]() -> std::shared_ptr<COrluneMessageBase> {
        const orlune::MessageType type = GetMessageType(storage);
        if (type == orlune::eUnknownMessage) {
            return nullptr;
        }
        std::shared_ptr<COrluneMessageBase> message = CreateMessage(type);
        if (!message) {
            orlune::LogError("COrluneMessageFactory::CreateMessage - failed to create message with type=" +
                             std::to_string(static_cast<std::uint32_t>(type)));
            return nullptr;
        }
        if (!message->Load(storage)) {
            orlune::LogError("COrluneMessageFactory::CreateMessage - failed to load from storage");
            return nullptr;
        }
        return message;
    });
}

orlune::MessageType COrluneMessageFactory::GetMessageType(COrluneBaseStorage& storage) {
    return ORLUNE_GUARDED(orlune::eUnknownMessage, [&] {
        std::uint32_t start = 0;
        if (!storage.GetReadBytesCount(start)) {
            orlune::LogError("COrluneMessageFactory::GetMessageType - invalid base storage.");
            return orlune::eUnknownMessage;
        }
        std::uint16_t type = 0;
        std::uint32_t signature = 0;
        std::uint32_t size = 0;
        if (storage.ReadDWORD(signature) && signature == COrluneMessageBase::GetSignature()) {
            if (!storage.ReadDWORD(size) || size == 0) {
                orlune::LogError("COrluneMessageFactory::GetMessageType - message size error.");
            } else if (!storage.ReadWORD(type)) {
                orlune::LogError("COrluneMessageFactory::GetMessageType - failed to read message type.");
            }
        }
        // The type is peeked at, never consumed.
        if (!storage.SetReadBytesCount(start) || type == 0 || type > kLastMessageType) {
            return orlune::eUnknownMessage;
        }
        return static_cast<orlune::MessageType>(type);
    });
}

std::shared_ptr<COrluneMessageBase> COrluneMessageFactory::CreateMessage(const std::vector<std::uint8_t>& bytes,
                                                                         std::uint32_t count) {
    return ORLUNE_GUARDED(std::shared_ptr<COrluneMessageBase>(), [&]() -> std::shared_ptr<COrluneMessageBase> {
        // Fewer bytes than a header hold no message; more than the vector
        // holds would read past it.
        if (count < COrluneMessageBase::GetSize() || count > bytes.size()) {
            return nullptr;
        }
        COrluneReadOnlyMemStorage storage = ViewOf(bytes, count);
        return CreateMessage(storage);
    });
}

std::uint32_t COrluneMessageFactory::GetMessageSize(const std::vector<std::uint8_t>& bytes, std::uint32_t count) {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        if (count < COrluneMessageBase::GetSize() || count > bytes.size()) {
            orlune::LogError("COrluneMessageFactory::GetMessageSize - invalid storage size.");
            return 0;
        }
        COrluneReadOnlyMemStorage storage = ViewOf(bytes, count);
        std::uint32_t signature = 0;
        if (!storage.ReadDWORD(signature) || signature != COrluneMessageBase::GetSignature()) {
            orlune::LogError("COrluneMessageFactory::GetMessageSize - signature error.");
            return 0;
        }
        std::uint32_t size = 0;
        if (!storage.ReadDWORD(size) || size == 0) {
            orlune::LogError("COrluneMessageFactory::GetMessageSize - message size error.");
            return 0;
        }
        return size;
    });
}
