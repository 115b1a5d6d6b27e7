#include <cerrno>
#include <set>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <gtest/gtest.h>

#include "OrluneAsioErrorsInfo.h"
#include "OrluneBaseSocket.h"
#include "OrluneTestNetns.h"

namespace {

using boost::system::error_code;

struct ErrnoCase {
    int value;
    orlune::ErrorCode code;
    const char* name;
};

// Every errno row of the table, by the constants' names.
const ErrnoCase kErrnoCases[] = {
    {EACCES, orlune::eAccessDenied, "EACCES"},
    {EAFNOSUPPORT, orlune::eAddressFamilyNotSupported, "EAFNOSUPPORT"},
    {EADDRINUSE, orlune::eAddressInUse, "EADDRINUSE"},
    {EISCONN, orlune::eAlreadyConnected, "EISCONN"},
    {EALREADY, orlune::eAlreadyStarted, "EALREADY"},
    {EPIPE, orlune::eBrokenPipe, "EPIPE"},
    {ECONNABORTED, orlune::eConnectionAborted, "ECONNABORTED"},
    {ECONNREFUSED, orlune::eConnectionRefused, "ECONNREFUSED"},
    {ECONNRESET, orlune::eConnectionReset, "ECONNRESET"},
    {EBADF, orlune::eBadDescriptor, "EBADF"},
    {EFAULT, orlune::eFault, "EFAULT"},
    {EHOSTUNREACH, orlune::eHostUnreachable, "EHOSTUNREACH"},
    {EINPROGRESS, orlune::eInProgress, "EINPROGRESS"},
    {EINTR, orlune::eInterrupted, "EINTR"},
    {EINVAL, orlune::eInvalidArgument, "EINVAL"},
    {EMSGSIZE, orlune::eMessageSize, "EMSGSIZE"},
    {ENAMETOOLONG, orlune::eNameTooLong, "ENAMETOOLONG"},
    {ENETDOWN, orlune::eNetworkDown, "ENETDOWN"},
    {ENETRESET, orlune::eNetworkReset, "ENETRESET"},
    {ENETUNREACH, orlune::eNetworkUnreachable, "ENETUNREACH"},
    {EMFILE, orlune::eNoDescriptors, "EMFILE"},
    {ENOBUFS, orlune::eNoBufferSpace, "ENOBUFS"},
    {ENOMEM, orlune::eNoMemory, "ENOMEM"},
    {EPERM, orlune::eNoPermission, "EPERM"},
    {ENOPROTOOPT, orlune::eNoProtocolOption, "ENOPROTOOPT"},
    {ENODEV, orlune::eNoSuchDevice, "ENODEV"},
    {ENOTCONN, orlune::eNotConnected, "ENOTCONN"},
    {ENOTSOCK, orlune::eNotSocket, "ENOTSOCK"},
    {ECANCELED, orlune::eOperationAborted, "ECANCELED"},
    {EOPNOTSUPP, orlune::eOperationNotSupported, "EOPNOTSUPP"},
    {ESHUTDOWN, orlune::eShutDown, "ESHUTDOWN"},
    {ETIMEDOUT, orlune::eTimedOut, "ETIMEDOUT"},
    {EAGAIN, orlune::eTryAgain, "EAGAIN"},
    {EWOULDBLOCK, orlune::eTryAgain, "EWOULDBLOCK"},
};

TEST(AsioErrorsInfo, SystemErrorsMapByConstantWithTheSystemText) {
    for (const auto& entry : kErrnoCases) {
        const error_code error(entry.value, boost::system::system_category());
        std::string text = "caller text";
        EXPECT_EQ(orlune::GetErrorInfo(error, text), entry.code) << entry.name;
        EXPECT_EQ(text, error.message()) << entry.name;
    }
}

TEST(AsioErrorsInfo, WouldBlockIsNeverProduced) {
    for (const auto& entry : kErrnoCases) {
        EXPECT_NE(entry.code, orlune::eWouldBlock);
    }
    std::string text;
    EXPECT_EQ(orlune::GetErrorInfo(boost::asio::error::would_block, text), orlune::eTryAgain);
}

TEST(AsioErrorsInfo, SuccessLeavesTheTextUntouched) {
    for (const auto* category : {&boost::system::system_category(), &boost::asio::error::get_misc_category(),
                                 &boost::system::generic_category()}) {
        std::string text = "as it was";
        EXPECT_EQ(orlune::GetErrorInfo(error_code(0, *category), text), orlune::eSuccess);
        EXPECT_EQ(text, "as it was");
    }
    std::string empty;
    EXPECT_EQ(orlune::GetErrorInfo(error_code(), empty), orlune::eSuccess);
    EXPECT_TRUE(empty.empty());
}

TEST(AsioErrorsInfo, UnlistedSystemErrorAppendsItsNumber) {
    const error_code error(ENOENT, boost::system::system_category());
    std::string text;
    EXPECT_EQ(orlune::GetErrorInfo(error, text), orlune::eUnknown);
    EXPECT_EQ(text, error.message() + " - error code " + std::to_string(ENOENT));
}

TEST(AsioErrorsInfo, GenericCategoryIsUnknownEvenForListedValues) {
    std::string text = "kept";
    EXPECT_EQ(orlune::GetErrorInfo(error_code(ECONNRESET, boost::system::generic_category()), text), orlune::eUnknown);
    EXPECT_EQ(text, "kept");
}

TEST(AsioErrorsInfo, NetdbCategoryKeepsTheEnumerationOrder) {
    struct Case {
        boost::asio::error::netdb_errors value;
        orlune::ErrorCode code;
    };
    // NO_DATA yields 37 and NO_RECOVERY 38 although their values are 4 and 3.
    const Case cases[] = {
        {boost::asio::error::host_not_found, orlune::eHostNotFound},
        {boost::asio::error::host_not_found_try_again, orlune::eHostNotFoundTryAgain},
        {boost::asio::error::no_recovery, orlune::eNoRecovery},
        {boost::asio::error::no_data, orlune::eNoData},
    };
    for (const auto& entry : cases) {
        const error_code error = entry.value;
        std::string text;
        EXPECT_EQ(orlune::GetErrorInfo(error, text), entry.code) << entry.value;
        EXPECT_EQ(text, error.message());
    }
    EXPECT_EQ(orlune::eNoData, 37);
    EXPECT_EQ(orlune::eNoRecovery, 38);

    const error_code odd(99, boost::asio::error::get_netdb_category());
    std::string text;
    EXPECT_EQ(orlune::GetErrorInfo(odd, text), orlune::eUnknown);
    EXPECT_EQ(text, odd.message() + " - error code 99");
}

TEST(AsioErrorsInfo, AddrinfoCategory) {
    std::string text;
    const error_code service = boost::asio::error::service_not_found;
    EXPECT_EQ(orlune::GetErrorInfo(service, text), orlune::eServiceNotFound);
    EXPECT_EQ(text, service.message());

    const error_code socktype = boost::asio::error::socket_type_not_supported;
    EXPECT_EQ(orlune::GetErrorInfo(socktype, text), orlune::eSocketTypeNotSupported);

    const error_code other(EAI_FAIL, boost::asio::error::get_addrinfo_category());
    EXPECT_EQ(orlune::GetErrorInfo(other, text), orlune::eUnknown);
    EXPECT_EQ(text, other.message() + " - error code " + std::to_string(EAI_FAIL));
}

TEST(AsioErrorsInfo, MiscCategoryHasFixedTexts) {
    struct Case {
        boost::asio::error::misc_errors value;
        orlune::ErrorCode code;
        const char* text;
    };
    const Case cases[] = {
        {boost::asio::error::already_open, orlune::eAlreadyOpen, "Already open"},
        {boost::asio::error::eof, orlune::eEOF, "End of file"},
        {boost::asio::error::not_found, orlune::eNotFound, "Element not found"},
        {boost::asio::error::fd_set_failure, orlune::eFDSetFailure,
         "The descriptor does not fit into the select call's fd_set"},
    };
    for (const auto& entry : cases) {
        std::string text = "replaced";
        EXPECT_EQ(orlune::GetErrorInfo(entry.value, text), entry.code);
        EXPECT_EQ(text, entry.text);
    }
    std::string text = "in";
    EXPECT_EQ(orlune::GetErrorInfo(error_code(7, boost::asio::error::get_misc_category()), text), orlune::eUnknown);
    EXPECT_EQ(text, "in - error code 7");
}

TEST(AsioErrorsInfo, ErrorCodeText) {
    EXPECT_EQ(orlune::to_string(orlune::eUnknown), "ErrorCode::eUnknown");
    EXPECT_EQ(orlune::to_string(orlune::eSuccess), "ErrorCode::eSuccess");
    EXPECT_EQ(orlune::to_string(orlune::eConnectionReset), "ErrorCode::eConnectionReset");
    EXPECT_EQ(orlune::to_string(orlune::eNoData), "ErrorCode::eNoData");
    EXPECT_EQ(orlune::to_string(orlune::eLocalConnectionAborted), "ErrorCode::eLocalConnectionAborted");
    EXPECT_EQ(orlune::to_string(static_cast<orlune::ErrorCode>(46)), "ErrorCode::Unknown");
    EXPECT_EQ(orlune::to_string(static_cast<orlune::ErrorCode>(-2)), "ErrorCode::Unknown");
}

TEST(AsioErrorsInfo, EveryCodeHasItsOwnName) {
    std::set<std::string> names;
    for (int value = -1; value <= 45; ++value) {
        const std::string text = orlune::to_string(static_cast<orlune::ErrorCode>(value));
        EXPECT_EQ(text.rfind("ErrorCode::e", 0), 0u) << value << " " << text;
        names.insert(text);
    }
    EXPECT_EQ(names.size(), 47u);
}

TEST(AsioErrorsInfo, CategoryText) {
    EXPECT_EQ(orlune::to_string(orlune::eSend), "NetworkErrorCategory::eSend");
    EXPECT_EQ(orlune::to_string(orlune::eBind), "NetworkErrorCategory::eBind");
    EXPECT_EQ(orlune::to_string(orlune::eReceiveTimedOut), "NetworkErrorCategory::eReceiveTimedOut");
    EXPECT_EQ(orlune::to_string(orlune::eSendTimedOut), "NetworkErrorCategory::eSendTimedOut");
    EXPECT_EQ(orlune::to_string(static_cast<orlune::NetworkErrorCategory>(0)), "NetworkErrorCategory::Unknown");
    EXPECT_EQ(orlune::to_string(static_cast<orlune::NetworkErrorCategory>(10)), "NetworkErrorCategory::Unknown");
}

// Errors produced by the real Linux network stack on loopback.
class AsioErrorsFromTheSystem : public ::testing::Test {
protected:
    boost::asio::io_context m_io;

    boost::asio::ip::tcp::endpoint FreeLoopbackPort() {
        boost::asio::ip::tcp::acceptor probe(m_io, {boost::asio::ip::address_v4::loopback(), 0});
        return probe.local_endpoint();  // closed again when probe goes
    }
};

TEST_F(AsioErrorsFromTheSystem, RefusedConnect) {
    const auto target = FreeLoopbackPort();
    boost::asio::ip::tcp::socket client(m_io);
    error_code error;
    client.connect(target, error);
    std::string text;
    EXPECT_EQ(orlune::GetErrorInfo(error, text), orlune::eConnectionRefused) << error.message();
    EXPECT_FALSE(text.empty());
}

TEST_F(AsioErrorsFromTheSystem, AddressInUse) {
    boost::asio::ip::tcp::acceptor first(m_io, {boost::asio::ip::address_v4::loopback(), 0});
    boost::asio::ip::tcp::acceptor second(m_io);
    second.open(boost::asio::ip::tcp::v4());
    error_code error;
    second.bind(first.local_endpoint(), error);
    std::string text;
    EXPECT_EQ(orlune::GetErrorInfo(error, text), orlune::eAddressInUse) << error.message();
}

TEST_F(AsioErrorsFromTheSystem, ResetAndOrderlyClose) {
    boost::asio::ip::tcp::acceptor acceptor(m_io, {boost::asio::ip::address_v4::loopback(), 0});
    for (const bool reset : {true, false}) {
        boost::asio::ip::tcp::socket client(m_io);
        client.connect(acceptor.local_endpoint());
        boost::asio::ip::tcp::socket server(m_io);
        acceptor.accept(server);
        if (reset) {
            // Linger 0 turns the close into a reset.
            server.set_option(boost::asio::socket_base::linger(true, 0));
        }
        server.close();
        std::uint8_t byte = 0;
        error_code error;
        boost::asio::read(client, boost::asio::buffer(&byte, 1), error);
        std::string text;
        if (reset) {
            EXPECT_EQ(orlune::GetErrorInfo(error, text), orlune::eConnectionReset) << error.message();
        } else {
            EXPECT_EQ(orlune::GetErrorInfo(error, text), orlune::eEOF) << error.message();
            EXPECT_EQ(text, "End of file");
        }
    }
}

TEST_F(AsioErrorsFromTheSystem, UnreachableNetwork) {
    // Outside the namespace a connect to a foreign address could leave the
    // machine.
    ORLUNE_REQUIRE_PRIVATE_NETNS();
    // Only loopback exists in the namespace: there is no route to 192.0.2.1.
    boost::asio::ip::tcp::socket client(m_io);
    error_code error;
    client.connect({boost::asio::ip::make_address_v4("192.0.2.1"), 9}, error);
    std::string text;
    EXPECT_EQ(orlune::GetErrorInfo(error, text), orlune::eNetworkUnreachable) << error.message();
}

TEST(AsioErrorsInfo, CancelledOperationIsAborted) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::address_v4::loopback(), 0});
    boost::asio::ip::tcp::socket socket(io);
    error_code result;
    acceptor.async_accept(socket, [&](const error_code& error) { result = error; });
    acceptor.close();
    io.run();
    std::string text;
    EXPECT_EQ(orlune::GetErrorInfo(result, text), orlune::eOperationAborted) << result.message();
}

}  // namespace
