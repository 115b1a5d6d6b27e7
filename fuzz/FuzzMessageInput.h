// Turns a fuzz input into classroom messages for the connector targets.
#pragma once

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "OrluneMessageDemoStart.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageRemoteControlStart.h"
#include "OrluneMessageShowcaseStart.h"

namespace orlune::fuzz {

// Whatever a message asks its receiver to connect to or listen on stays on
// loopback with a port the system picks: no fuzz input reaches the network.
inline void KeepLocal(const std::shared_ptr<COrluneMessageBase>& message) {
    if (auto demo = std::dynamic_pointer_cast<COrluneMessageDemoStart>(message)) {
        demo->m_nSenderIPAddress = htonl(INADDR_LOOPBACK);
        demo->m_nSenderPort = 0;
    } else if (auto showcase = std::dynamic_pointer_cast<COrluneMessageShowcaseStart>(message)) {
        showcase->m_nIpAddress = htonl(INADDR_LOOPBACK);
        showcase->m_nPort = 0;
    } else if (auto remote = std::dynamic_pointer_cast<COrluneMessageRemoteControlStart>(message)) {
        remote->m_nPort = 0;
    }
}

// Takes the framed message at offset off the input and moves offset past it.
// False when no whole frame is left; message is null when the frame does not
// parse (the next one may).
inline bool TakeMessage(const std::vector<std::uint8_t>& bytes, std::size_t& offset,
                        std::shared_ptr<COrluneMessageBase>& message) {
    message.reset();
    if (offset + COrluneMessageBase::GetSize() > bytes.size()) {
        return false;
    }
    const std::vector<std::uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.end());
    const std::uint32_t length = COrluneMessageFactory::GetMessageSize(rest, static_cast<std::uint32_t>(rest.size()));
    if (length < COrluneMessageBase::GetSize() || length > rest.size()) {
        return false;
    }
    offset += length;
    message = COrluneMessageFactory::CreateMessage(rest, length);
    if (message) {
        KeepLocal(message);
    }
    return true;
}

}  // namespace orlune::fuzz
