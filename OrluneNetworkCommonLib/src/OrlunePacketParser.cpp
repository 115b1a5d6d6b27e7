#include "OrlunePacketParser.h"

#include <string>

#include "OrluneGuard.h"
#include "OrluneLogRateLimit.h"
#include "OrluneLogger.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageCommandConfirm.h"
#include "OrluneMessageDemoStart.h"
#include "OrluneMessageDemoStop.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageFileTransferStart.h"
#include "OrluneMessageShowcaseStart.h"
#include "OrluneMessageShowcaseStop.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageStudentConnectRequest.h"
#include "OrluneMessageStudentData.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrluneMessageTeacherConnectRequest.h"
#include "OrluneMessageTeacherLeaving.h"
#include "OrluneReadOnlyMemStorage.h"

namespace {

// Received bytes are only read; the step is never used to grow anything.
constexpr std::uint32_t kReadStep = 4096;

// Runs fill on the message as a T; the factory always makes the class of
// the type, so the cast only guards against a programming error.
template <typename T, typename Fill>
void With(const std::shared_ptr<COrluneMessageBase>& message, Fill fill) {
    if (auto* typed = dynamic_cast<T*>(message.get())) {
        fill(*typed);
    }
}

// True when the header at data announces exactly count bytes. The factory
// reads a body only as far as its fields go, so without this a header that
// claims more than arrived, or bytes left over after the message, would pass
// unnoticed.
bool HoldsOneMessage(const std::uint8_t* data, std::uint32_t count) {
    if (data == nullptr || count < COrluneMessageBase::GetSize()) {
        return false;
    }
    COrluneReadOnlyMemStorage header(data, count, kReadStep);
    std::uint32_t signature = 0;
    std::uint32_t size = 0;
    if (!header.ReadDWORD(signature) || signature != COrluneMessageBase::GetSignature()) {
        // The factory refuses it too; nothing more to say here.
        return true;
    }
    if (!header.ReadDWORD(size) || size == count) {
        return true;
    }
    ORLUNE_LOG_LIMITED(orlune::eWarning, "COrlunePacketParser::ParsePacket - message size " + std::to_string(size) +
                                             " does not match the " + std::to_string(count) + " bytes received.");
    return false;
}

std::shared_ptr<COrluneMessageBase> Rebuild(const std::uint8_t* data, std::uint32_t count) {
    if (!HoldsOneMessage(data, count)) {
        return nullptr;
    }
    COrluneReadOnlyMemStorage storage(data, count, kReadStep);
    return COrluneMessageFactory::CreateMessage(storage);
}

void FillFromDatagram(const std::shared_ptr<COrluneMessageBase>& message, std::uint32_t ipAddress) {
    switch (message->GetMsgType()) {
        case orlune::eTeacherAnnounce:
            With<COrluneMessageTeacherAnnounce>(message, [&](auto& m) { m.m_nIPAddress = ipAddress; });
            break;
        case orlune::eStudentAnnounce:
            With<COrluneMessageStudentAnnounce>(message, [&](auto& m) { m.m_nIPAddress = ipAddress; });
            break;
        case orlune::eStudentConnectRequest:
            With<COrluneMessageStudentConnectRequest>(message, [&](auto& m) { m.m_nIPAddress = ipAddress; });
            break;
        case orlune::eTeacherConnectRequest:
            With<COrluneMessageTeacherConnectRequest>(message, [&](auto& m) { m.m_nIPAddress = ipAddress; });
            break;
        case orlune::eTeacherLeaving:
            With<COrluneMessageTeacherLeaving>(message, [&](auto& m) { m.m_nIPAddress = ipAddress; });
            break;
        default:
            break;
    }
}

void FillFromEnvelope(const std::shared_ptr<COrluneMessageBase>& message, std::uint32_t ipAddress,
                      const COrluneMessageChannelSend& envelope) {
    const std::uint16_t channel = envelope.m_nChannelId;
    switch (message->GetMsgType()) {
        case orlune::eDemoStart:
            // The address the demo sender wrote is replaced: receivers connect
            // to the host the command really came from.
            With<COrluneMessageDemoStart>(message, [&](auto& m) {
                m.m_nSenderIPAddress = ipAddress;
                m.m_nSenderId = envelope.m_nSenderId;
            });
            break;
        case orlune::eDemoStop:
            With<COrluneMessageDemoStop>(message, [&](auto& m) { m.m_nChannelId = channel; });
            break;
        case orlune::eShowcaseStart:
            // The presenter's address is the one sent; only the channel is added.
            With<COrluneMessageShowcaseStart>(message, [&](auto& m) { m.m_nChannelId = channel; });
            break;
        case orlune::eShowcaseStop:
            With<COrluneMessageShowcaseStop>(message, [&](auto& m) { m.m_nChannelId = channel; });
            break;
        case orlune::eFileTransferStart:
            With<COrluneMessageFileTransferStart>(message, [&](auto& m) { m.m_nIPAddress = ipAddress; });
            break;
        case orlune::eStudentData:
            With<COrluneMessageStudentData>(message, [&](auto& m) { m.m_nIPAddress = ipAddress; });
            break;
        case orlune::eCommandConfirm:
            With<COrluneMessageCommandConfirm>(message, [&](auto& m) {
                m.m_nSendingNode = envelope.m_nSendingNode;
                m.m_nSenderId = envelope.m_nSenderId;
                m.m_nChannelId = envelope.m_nChannelId;
            });
            break;
        default:
            break;
    }
}

}  // namespace

bool COrlunePacketParser::ParsePacket(std::shared_ptr<COrluneMessageBase>& message, std::uint32_t ipAddress,
                                      std::uint32_t length, const std::vector<std::uint8_t>& bytes) {
    return ORLUNE_GUARDED(false, [&] {
        if (length > bytes.size()) {
            return false;
        }
        std::shared_ptr<COrluneMessageBase> parsed = Rebuild(bytes.data(), length);
        if (!parsed) {
            return false;
        }
        FillFromDatagram(parsed, ipAddress);
        message = std::move(parsed);
        return true;
    });
}

bool COrlunePacketParser::ParsePacket(std::shared_ptr<COrluneMessageBase>& message, std::uint32_t ipAddress,
                                      const std::shared_ptr<COrluneMessageBase>& channelSend) {
    return ORLUNE_GUARDED(false, [&] {
        if (!channelSend || channelSend->GetMsgType() != orlune::eChannelSend) {
            return false;
        }
        const auto* envelope = dynamic_cast<const COrluneMessageChannelSend*>(channelSend.get());
        if (envelope == nullptr || envelope->m_Data.GetLength() == 0) {
            return false;
        }
        // Read in place: the envelope is not touched while the inner message
        // loads, and the new message copies everything it keeps.
        std::shared_ptr<COrluneMessageBase> parsed = Rebuild(envelope->m_Data.GetData(), envelope->m_Data.GetLength());
        if (!parsed) {
            return false;
        }
        FillFromEnvelope(parsed, ipAddress, *envelope);
        message = std::move(parsed);
        return true;
    });
}
