#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrluneNetworkErrors.h"

class COrluneBaseSocket;
class COrluneBaseStorage;

// The sink of one socket. Every call arrives on an I/O worker thread.
class IOrluneSocketEvents {
public:
    virtual ~IOrluneSocketEvents() = default;

    // An outgoing TCP connect succeeded; clearing the flag keeps the socket
    // from starting to read.
    virtual void OnConnect(bool& startReceive) = 0;

    // How many bytes the current message still needs after bytesSoFar have
    // arrived in buffer; 0 ends the message.
    virtual std::uint32_t OnReceiveCompletion(std::uint32_t bytesSoFar, const std::vector<std::uint8_t>& buffer) = 0;

    // One whole message (TCP) or one datagram (UDP) at offset 0 of buffer.
    // The buffer is reused for the next message once this returns.
    virtual bool OnDataReceived(std::uint32_t bytes, const std::vector<std::uint8_t>& buffer,
                                const std::shared_ptr<COrluneBaseSocket>& socket) = 0;

    // An asynchronous send of storage completed.
    virtual bool OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) = 0;

    // The periodic timer of a UDP socket fired.
    virtual void OnTimer() = 0;

    // An operation failed; true when the sink handled it.
    virtual bool OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                const std::string& text) = 0;
};
