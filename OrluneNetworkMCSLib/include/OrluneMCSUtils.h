#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "OrluneMessageType.h"
#include "OrluneNetworkMCSLimits.h"

class COrluneBaseSocket;
class COrluneBaseStorage;
class COrluneMessageBase;

// Framing of the MCS byte stream: one frame is one message, an 11-byte
// header (magic, total size, type, version) and its body, frames back to
// back. No state, no instances.
class COrluneMCSUtils {
public:
    COrluneMCSUtils() = delete;

    // The largest frame: a peer's receive buffer holds no more.
    static constexpr std::uint32_t kMaximumFrameSize = orlune::limits::kMcsFrameBytes;

    // The bytes the current frame still needs after `received` have arrived;
    // 0 when it is complete. A header that can never be a frame (wrong magic,
    // size below a header or above kMaximumFrameSize) also gives 0, so the
    // read ends at once instead of swallowing the stream; IsCompleteFrame
    // tells the two apart.
    static std::uint32_t GetCompletionCondition(std::uint32_t received, std::span<const std::uint8_t> buffer);

    // Whether the first `received` bytes are exactly one frame whose header
    // is sound. Logs nothing.
    static bool IsCompleteFrame(std::uint32_t received, std::span<const std::uint8_t> buffer);

    // The type the header at the start of the first `count` bytes names;
    // eUnknownMessage without a sound header. Nothing is rebuilt.
    static orlune::MessageType PeekMessageType(const std::uint8_t* bytes, std::uint32_t count);

    // Rebuilds the message of the first `received` bytes; message is left
    // untouched on failure.
    static bool ReceivePacket(std::uint32_t received, std::span<const std::uint8_t> buffer,
                              std::shared_ptr<COrluneMessageBase>& message);

    // Serialises the message and queues it on the socket; true means queued,
    // not written. A message larger than kMaximumFrameSize is refused.
    static bool SendPacket(std::shared_ptr<COrluneBaseSocket> socket, std::shared_ptr<COrluneMessageBase> message);
    // The message's frame, ready for any number of sockets; empty (logged)
    // when it cannot be saved or is larger than kMaximumFrameSize. Nobody
    // changes the frame once made, so links may share it.
    static std::shared_ptr<COrluneBaseStorage> MakeFrame(const std::shared_ptr<COrluneMessageBase>& message);
    // Queues a frame made by MakeFrame on the socket; true means queued.
    static bool SendFrame(const std::shared_ptr<COrluneBaseSocket>& socket,
                          const std::shared_ptr<COrluneBaseStorage>& frame);
};
