#include "OrluneMessageFactory.h"

#include <algorithm>
#include <string>

#include "OrluneBaseStorage.h"
#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneReadOnlyMemStorage.h"

// The class of every catalogue row.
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
#define ORLUNE_MESSAGE_NUMBER(type, number, cls, side, area) number,
constexpr std::uint32_t kLastMessageType = std::max({ORLUNE_MESSAGE_CATALOGUE(ORLUNE_MESSAGE_NUMBER)});
#undef ORLUNE_MESSAGE_NUMBER
// Received bytes are only read, never grown; the step is what every reader
// passes.
constexpr std::uint32_t kReadStep = 4096;

// A reading view over the first count bytes; they are read in place, never
// copied, grown or freed.
COrluneReadOnlyMemStorage ViewOf(std::span<const std::uint8_t> bytes, std::uint32_t count) {
    return COrluneReadOnlyMemStorage(bytes.data(), count, kReadStep);
}

}  // namespace

std::shared_ptr<COrluneMessageBase> COrluneMessageFactory::CreateMessage(orlune::MessageType type) {
    switch (type) {
#define ORLUNE_MAKE_MESSAGE(type, number, cls, side, area) \
    case orlune::type:                                     \
        return std::make_shared<cls>();
        ORLUNE_MESSAGE_CATALOGUE(ORLUNE_MAKE_MESSAGE)
#undef ORLUNE_MAKE_MESSAGE
        case orlune::eUnknownMessage:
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
            ORLUNE_LOG_LIMITED(orlune::eError,
                               "COrluneMessageFactory::CreateMessage - failed to create message with type=" +
                                   std::to_string(static_cast<std::uint32_t>(type)));
            return nullptr;
        }
        if (!message->Load(storage)) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMessageFactory::CreateMessage - failed to load from storage");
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
                ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMessageFactory::GetMessageType - message size error.");
            } else if (!storage.ReadWORD(type)) {
                ORLUNE_LOG_LIMITED(orlune::eError,
                                   "COrluneMessageFactory::GetMessageType - failed to read message type.");
            }
        }
        // The type is peeked at, never consumed.
        if (!storage.SetReadBytesCount(start) || type == 0 || type > kLastMessageType) {
            return orlune::eUnknownMessage;
        }
        return static_cast<orlune::MessageType>(type);
    });
}

std::shared_ptr<COrluneMessageBase> COrluneMessageFactory::CreateMessage(std::span<const std::uint8_t> bytes,
                                                                         std::uint32_t count) {
    return ORLUNE_GUARDED(std::shared_ptr<COrluneMessageBase>(), [&]() -> std::shared_ptr<COrluneMessageBase> {
        // Fewer bytes than a header hold no message; more than there are
        // would read past them.
        if (count < COrluneMessageBase::GetSize() || count > bytes.size()) {
            return nullptr;
        }
        COrluneReadOnlyMemStorage storage = ViewOf(bytes, count);
        return CreateMessage(storage);
    });
}

std::uint32_t COrluneMessageFactory::GetMessageSize(std::span<const std::uint8_t> bytes, std::uint32_t count) {
    return ORLUNE_GUARDED(std::uint32_t{0}, [&]() -> std::uint32_t {
        if (count < COrluneMessageBase::GetSize() || count > bytes.size()) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMessageFactory::GetMessageSize - invalid storage size.");
            return 0;
        }
        COrluneReadOnlyMemStorage storage = ViewOf(bytes, count);
        std::uint32_t signature = 0;
        if (!storage.ReadDWORD(signature) || signature != COrluneMessageBase::GetSignature()) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMessageFactory::GetMessageSize - signature error.");
            return 0;
        }
        std::uint32_t size = 0;
        if (!storage.ReadDWORD(size) || size == 0) {
            ORLUNE_LOG_LIMITED(orlune::eError, "COrluneMessageFactory::GetMessageSize - message size error.");
            return 0;
        }
        return size;
    });
}
