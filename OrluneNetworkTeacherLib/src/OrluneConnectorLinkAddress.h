#pragma once

#include <cstdint>

#include "OrluneMCSNodeController.h"

namespace orlune::connector {

// True when user's classroom link in the domain is open and its peer is at
// address (IPv4, network byte order). The picture connections name their
// student themselves; only this ties one to the student's own computer.
inline bool IsLinkAddress(COrluneMCSNodeController& node, std::uint32_t domainId, std::uint16_t user,
                          std::uint32_t address) {
    const orlune::_q_mcs_Connection link{0, user};
    std::uint32_t linkAddress = 0;
    return address != 0 && node.IsOpen(domainId, link) && node.GetPeerIPAddress(domainId, link, linkAddress) &&
           linkAddress == address;
}

}  // namespace orlune::connector
