#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class COrluneMessageBase;

// Rebuilds a received message and fills the members the sender never
// transmits: the sender's address and, for messages carried on an MCS
// channel, the sending node, the sender's user id and the channel.
//
// The received bytes must hold exactly one message: a header whose size
// field is below the header size, larger than the bytes present (truncated)
// or smaller than them (trailing bytes) is refused. On failure the output
// is left untouched. Both operations are stateless and may run on several
// threads at once.
class COrlunePacketParser {
public:
    // One datagram: the first length bytes of bytes, sent from ipAddress
    // (IPv4, network byte order).
    static bool ParsePacket(std::shared_ptr<COrluneMessageBase>& message, std::uint32_t ipAddress, std::uint32_t length,
                            const std::vector<std::uint8_t>& bytes);

    // The payload of one received channel-send message (type 20) that came
    // over the link whose remote address is ipAddress.
    static bool ParsePacket(std::shared_ptr<COrluneMessageBase>& message, std::uint32_t ipAddress,
                            const std::shared_ptr<COrluneMessageBase>& channelSend);
};
