// Feeds arbitrary bytes to the packet parser both ways the network hands
// them over: as one datagram, and as the payload of a channel-send message
// that arrived on an MCS link. A message the parser accepts must save again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneMemStorage.h"
#include "OrluneMessageChannelSend.h"
#include "OrlunePacketParser.h"

namespace {

constexpr std::uint32_t kPeer = 0x0100007F;

void CheckAccepted(const std::shared_ptr<COrluneMessageBase>& message) {
    COrluneMemStorage storage;
    if (!message || !message->Save(storage)) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::shared_ptr<COrluneMessageBase> message;
    if (COrlunePacketParser::ParsePacket(message, kPeer, static_cast<std::uint32_t>(size), bytes)) {
        CheckAccepted(message);
    }

    auto envelope = std::make_shared<COrluneMessageChannelSend>();
    envelope->m_nSenderId = 1002;
    envelope->m_nChannelId = 0x8000;
    if (size > 0 && !envelope->m_Data.WriteBytes(data, static_cast<std::uint32_t>(size))) {
        return 0;
    }
    std::shared_ptr<COrluneMessageBase> inner;
    if (COrlunePacketParser::ParsePacket(inner, kPeer, envelope)) {
        CheckAccepted(inner);
    }
    return 0;
}
