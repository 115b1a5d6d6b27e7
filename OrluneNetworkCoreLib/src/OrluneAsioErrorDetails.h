#pragma once

#include <string>

#include <boost/system/error_code.hpp>

namespace orlune {

// An I/O error as the sockets' log lines show it: its text and its code.
inline std::string AsioErrorDetails(const boost::system::error_code& error) {
    return error.message() + " [error code = " + std::to_string(error.value()) + "].";
}

}  // namespace orlune
