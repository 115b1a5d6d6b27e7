#include "OrluneAsioErrorsInfo.h"

#include <cerrno>
#include <iterator>

#include <boost/asio/error.hpp>

namespace {

struct ErrnoMapping {
    int value;
    orlune::ErrorCode code;
};

// Mapped by the constants' names: the numbers differ between platforms.
// EWOULDBLOCK is EAGAIN here, so it also yields eTryAgain; eWouldBlock is
// never produced.
constexpr ErrnoMapping kErrnoTable[] = {
    {EACCES, orlune::eAccessDenied},
    {EAFNOSUPPORT, orlune::eAddressFamilyNotSupported},
    {EADDRINUSE, orlune::eAddressInUse},
    {EISCONN, orlune::eAlreadyConnected},
    {EALREADY, orlune::eAlreadyStarted},
    {EPIPE, orlune::eBrokenPipe},
    {ECONNABORTED, orlune::eConnectionAborted},
    {ECONNREFUSED, orlune::eConnectionRefused},
    {ECONNRESET, orlune::eConnectionReset},
    {EBADF, orlune::eBadDescriptor},
    {EFAULT, orlune::eFault},
    {EHOSTUNREACH, orlune::eHostUnreachable},
    {EINPROGRESS, orlune::eInProgress},
    {EINTR, orlune::eInterrupted},
    {EINVAL, orlune::eInvalidArgument},
    {EMSGSIZE, orlune::eMessageSize},
    {ENAMETOOLONG, orlune::eNameTooLong},
    {ENETDOWN, orlune::eNetworkDown},
    {ENETRESET, orlune::eNetworkReset},
    {ENETUNREACH, orlune::eNetworkUnreachable},
    {EMFILE, orlune::eNoDescriptors},
    {ENOBUFS, orlune::eNoBufferSpace},
    {ENOMEM, orlune::eNoMemory},
    {EPERM, orlune::eNoPermission},
    {ENOPROTOOPT, orlune::eNoProtocolOption},
    {ENODEV, orlune::eNoSuchDevice},
    {ENOTCONN, orlune::eNotConnected},
    {ENOTSOCK, orlune::eNotSocket},
    {ECANCELED, orlune::eOperationAborted},
    {EOPNOTSUPP, orlune::eOperationNotSupported},
    {ESHUTDOWN, orlune::eShutDown},
    {ETIMEDOUT, orlune::eTimedOut},
    {EAGAIN, orlune::eTryAgain},
    {EWOULDBLOCK, orlune::eTryAgain},
};

orlune::ErrorCode Unlisted(int value, std::string& text) {
    text += " - error code " + std::to_string(value);
    return orlune::eUnknown;
}

}  // namespace

namespace orlune {

ErrorCode GetErrorInfo(const boost::system::error_code& error, std::string& text) {
    const int value = error.value();
    if (value == 0) {
        return eSuccess;
    }
    const boost::system::error_category& category = error.category();

    if (category == boost::system::system_category()) {
        text = category.message(value);
        for (const auto& mapping : kErrnoTable) {
            if (mapping.value == value) {
                return mapping.code;
            }
        }
        return Unlisted(value, text);
    }

    if (category == boost::asio::error::get_netdb_category()) {
        text = category.message(value);
        switch (value) {
            case boost::asio::error::host_not_found:
                return eHostNotFound;
            case boost::asio::error::host_not_found_try_again:
                return eHostNotFoundTryAgain;
            case boost::asio::error::no_recovery:
                return eNoRecovery;
            case boost::asio::error::no_data:
                return eNoData;
            default:
                return Unlisted(value, text);
        }
    }

    if (category == boost::asio::error::get_addrinfo_category()) {
        text = category.message(value);
        switch (value) {
            case boost::asio::error::service_not_found:
                return eServiceNotFound;
            case boost::asio::error::socket_type_not_supported:
                return eSocketTypeNotSupported;
            default:
                return Unlisted(value, text);
        }
    }

    if (category == boost::asio::error::get_misc_category()) {
        switch (value) {
            case boost::asio::error::already_open:
                text = "Already open";
                return eAlreadyOpen;
            case boost::asio::error::eof:
                text = "End of file";
                return eEOF;
            case boost::asio::error::not_found:
                text = "Element not found";
                return eNotFound;
            case boost::asio::error::fd_set_failure:
                text = "The descriptor does not fit into the select call's fd_set";
                return eFDSetFailure;
            default:
                return Unlisted(value, text);
        }
    }

    return eUnknown;
}

}  // namespace orlune
