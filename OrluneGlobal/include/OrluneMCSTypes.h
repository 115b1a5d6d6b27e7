#pragma once

#include <cstdint>

namespace orlune {

// The MCS id space (16 bits) shared by channels and users. Every allocation
// takes the lowest free id of its range.
inline constexpr std::uint16_t kMCSNoId = 0;
inline constexpr std::uint16_t kMCSFirstStaticChannelId = 1;
inline constexpr std::uint16_t kMCSLastStaticChannelId = 1000;
inline constexpr std::uint16_t kMCSFirstUserId = 1001;
inline constexpr std::uint16_t kMCSLastUserId = 32767;
// Students' links start here; the top provider's own user is 1001.
inline constexpr std::uint16_t kMCSFirstLinkUserId = 1002;
inline constexpr std::uint16_t kMCSFirstDynamicChannelId = 32768;
inline constexpr std::uint16_t kMCSLastDynamicChannelId = 65534;
// Never allocated: "no user" in an address, "no manager" on a channel.
inline constexpr std::uint16_t kMCSNoUserId = 0xFFFF;

// The address of one MCS link. A non-zero node id selects the link of that
// node; node id 0 selects the first link, in ascending node-id order, that
// carries the user id; (0, kMCSNoUserId) addresses nothing.
struct _q_mcs_Connection {
    std::int64_t m_nNodeId = 0;
    std::uint16_t m_nUserId = kMCSNoUserId;
};

// The address of the link of one node, whichever user it carries.
inline _q_mcs_Connection MCSNodeAddress(std::int64_t nodeId) {
    return {nodeId, kMCSNoUserId};
}

// The segmentation flags of data that is never split: begin and end of a
// message in one.
inline constexpr std::uint8_t kMCSWholeMessage = 0xC0;

}  // namespace orlune
