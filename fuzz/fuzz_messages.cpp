// Feeds arbitrary bytes to the message factory the way a socket does: first
// the framing question, then the rebuild. A message that loads must save
// again, and what it saves must load back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OrluneMemStorage.h"
#include "OrluneMessageChannelSend.h"
#include "OrluneMessageFactory.h"

namespace {

std::vector<std::uint8_t> Save(const COrluneMessageBase& message) {
    COrluneMemStorage storage;
    if (!message.Save(storage)) {
        __builtin_trap();
    }
    std::uint32_t written = 0;
    storage.GetWrittenBytesCount(written);
    const std::uint8_t* data = storage.GetAsMemoryBuffer();
    return std::vector<std::uint8_t>(data, data + written);
}

void CheckStable(const COrluneMessageBase& message) {
    std::string text;
    message.Trace(text);
    const std::vector<std::uint8_t> first = Save(message);
    const auto again = COrluneMessageFactory::CreateMessage(first, static_cast<std::uint32_t>(first.size()));
    if (!again || Save(*again) != first) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto count = static_cast<std::uint32_t>(size);
    COrluneMessageFactory::GetMessageSize(bytes, count);
    const auto message = COrluneMessageFactory::CreateMessage(bytes, count);
    if (!message) {
        return 0;
    }
    CheckStable(*message);

    // A channel-send payload is rebuilt as the receiving side does it, one
    // level deep.
    if (const auto* send = dynamic_cast<const COrluneMessageChannelSend*>(message.get())) {
        const std::uint8_t* payload = send->m_Data.GetData();
        const std::vector<std::uint8_t> inner(payload, payload + send->m_Data.GetLength());
        if (const auto innerMessage =
                COrluneMessageFactory::CreateMessage(inner, static_cast<std::uint32_t>(inner.size()))) {
            CheckStable(*innerMessage);
        }
    }
    return 0;
}
