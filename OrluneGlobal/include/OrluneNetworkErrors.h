#pragma once

#include <cstdint>

namespace orlune {

// Which socket operation failed. Stored as 8 bits in the network-error event.
enum NetworkErrorCategory : std::uint8_t {
    eSend = 1,
    eReceive = 2,
    eReceiveCompletion = 3,
    eConnect = 4,
    eOpen = 5,
    eClose = 6,
    eBind = 7,
    eReceiveTimedOut = 8,
    eSendTimedOut = 9,
};

// Whether a failure of this kind ends the link it happened on, whatever else
// is known: the stream can no longer carry messages (a write or read
// failed, the read ran into a frame it cannot cut, the connect failed), or
// the peer has not taken a write for the link's whole time-out and so has
// stopped reading, while its queue would grow for as long as we send. A
// receive time-out only says the peer was quiet.
constexpr bool IsLinkBroken(NetworkErrorCategory category) {
    switch (category) {
        case eSend:
        case eReceive:
        case eReceiveCompletion:
        case eConnect:
        case eSendTimedOut:
            return true;
        default:
            return false;
    }
}

// Portable error codes; the order of 1..44 follows boost.asio's error header.
enum ErrorCode : std::int32_t {
    eUnknown = -1,
    eSuccess = 0,
    eAccessDenied = 1,
    eAddressFamilyNotSupported = 2,
    eAddressInUse = 3,
    eAlreadyConnected = 4,
    eAlreadyStarted = 5,
    eBrokenPipe = 6,
    eConnectionAborted = 7,
    eConnectionRefused = 8,
    eConnectionReset = 9,
    eBadDescriptor = 10,
    eFault = 11,
    eHostUnreachable = 12,
    eInProgress = 13,
    eInterrupted = 14,
    eInvalidArgument = 15,
    eMessageSize = 16,
    eNameTooLong = 17,
    eNetworkDown = 18,
    eNetworkReset = 19,
    eNetworkUnreachable = 20,
    eNoDescriptors = 21,
    eNoBufferSpace = 22,
    eNoMemory = 23,
    eNoPermission = 24,
    eNoProtocolOption = 25,
    eNoSuchDevice = 26,
    eNotConnected = 27,
    eNotSocket = 28,
    eOperationAborted = 29,
    eOperationNotSupported = 30,
    eShutDown = 31,
    eTimedOut = 32,
    eTryAgain = 33,
    eWouldBlock = 34,
    eHostNotFound = 35,
    eHostNotFoundTryAgain = 36,
    eNoData = 37,
    eNoRecovery = 38,
    eServiceNotFound = 39,
    eSocketTypeNotSupported = 40,
    eAlreadyOpen = 41,
    eEOF = 42,
    eNotFound = 43,
    eFDSetFailure = 44,
    eLocalConnectionAborted = 45,
};

}  // namespace orlune
