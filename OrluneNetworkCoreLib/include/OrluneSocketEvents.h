#pragma once

#include <cstdint>
#include <memory>
#include <span>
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

    // A TCP sink answering true frames from views of the socket's read
    // buffer: asked as each message starts, it has the socket make the two
    // view calls below for that message instead of the two above, and no
    // message is copied out of the buffer on its way to the sink.
    virtual bool TakesViews() const { return false; }

    // OnReceiveCompletion on a view of the bytes so far, valid during the
    // call only. By default a copy goes to OnReceiveCompletion.
    virtual std::uint32_t OnReceiveCompletionView(std::span<const std::uint8_t> bytesSoFar) {
        const std::vector<std::uint8_t> copy(bytesSoFar.begin(), bytesSoFar.end());
        return OnReceiveCompletion(static_cast<std::uint32_t>(copy.size()), copy);
    }

    // OnDataReceived on a view of the whole message, valid during the call
    // only. By default a copy goes to OnDataReceived.
    virtual bool OnDataReceivedView(std::span<const std::uint8_t> message,
                                    const std::shared_ptr<COrluneBaseSocket>& socket) {
        const std::vector<std::uint8_t> copy(message.begin(), message.end());
        return OnDataReceived(static_cast<std::uint32_t>(copy.size()), copy, socket);
    }

    // An asynchronous send of storage completed.
    virtual bool OnDataSent(std::uint32_t bytes, const std::shared_ptr<COrluneBaseStorage>& storage) = 0;

    // The periodic timer of a UDP socket fired.
    virtual void OnTimer() = 0;

    // An operation failed; true when the sink handled it.
    virtual bool OnNetworkError(orlune::NetworkErrorCategory category, orlune::ErrorCode code,
                                const std::string& text) = 0;
};
