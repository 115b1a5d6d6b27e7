#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "OrluneBaseSocket.h"
#include "OrluneTestStorage.h"
#include "OrluneLogCapture.h"
#include "OrluneTestSocketSink.h"

namespace {

// Exposes the report path that the concrete sockets use.
class CReportingSocket : public COrluneBaseSocket {
public:
    using COrluneBaseSocket::HandleNetworkError;
    using COrluneBaseSocket::SetSocketState;
};

TEST(BaseSocket, EveryOperationFailsByDefault) {
    CReportingSocket socket;
    const auto storage = OrluneTestStorage({1, 2, 3});
    EXPECT_FALSE(socket.Connect(0x0100007F, 1));
    EXPECT_FALSE(socket.Listen(1));
    EXPECT_FALSE(socket.Close());
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_FALSE(socket.Send(storage));
    EXPECT_FALSE(socket.SendSync(storage));
    EXPECT_FALSE(socket.SendTo(storage, 0x0100007F));
    EXPECT_FALSE(socket.StartTimer(1));
    EXPECT_EQ(socket.GetIPAddress(true), 0u);
    EXPECT_EQ(socket.GetIPAddress(false), 0u);
}

TEST(BaseSocket, CloseStateAndTimeout) {
    CReportingSocket socket;
    EXPECT_TRUE(socket.IsCloseState());
    socket.SetSocketState(COrluneBaseSocket::eConnected);
    EXPECT_FALSE(socket.IsCloseState());
    socket.SetSocketState(COrluneBaseSocket::eClosing);
    EXPECT_TRUE(socket.IsCloseState());
    socket.SetTimeout(5);
    EXPECT_EQ(socket.GetTimeout(), 5u);
}

TEST(BaseSocket, HoldsItsSinkWeakly) {
    CReportingSocket socket;
    auto sink = std::make_shared<COrluneTestSocketSink>();
    EXPECT_TRUE(socket.AdviseListener(sink));
    EXPECT_EQ(socket.GetSocketNotify(), sink);
    std::weak_ptr<COrluneTestSocketSink> watch = sink;
    sink.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(socket.GetSocketNotify());
}

TEST(BaseSocket, HandledErrorReachesTheSinkAndLogsAtInfo) {
    CReportingSocket socket;
    socket.SetSocketState(COrluneBaseSocket::eConnected);
    auto sink = std::make_shared<COrluneTestSocketSink>();
    socket.AdviseListener(sink);
    COrluneLogCapture log;
    socket.HandleNetworkError(orlune::eReceive, "TCP socket", orlune::eEOF, "End of file");
    ASSERT_EQ(sink->m_vecErrors.size(), 1u);
    EXPECT_EQ(sink->m_vecErrors[0].m_eCategory, orlune::eReceive);
    EXPECT_EQ(sink->m_vecErrors[0].m_eCode, orlune::eEOF);
    EXPECT_EQ(sink->m_vecErrors[0].m_strText, "End of file");
    EXPECT_EQ(log.Count("INFO",
                        "COrluneBaseSocket::HandleNetworkError on TCP socket socket state [eConnected] for "
                        "NetworkErrorCategory::eReceive and ErrorCode::eEOF [End of file]."),
              1u);
}

TEST(BaseSocket, UnhandledErrorLogsAtError) {
    CReportingSocket socket;
    auto sink = std::make_shared<COrluneTestSocketSink>();
    sink->SetErrorResult(false);
    socket.AdviseListener(sink);
    COrluneLogCapture log;
    socket.HandleNetworkError(orlune::eSend, "UDP socket", orlune::eNetworkUnreachable, "Network is unreachable");
    EXPECT_EQ(log.Count("ERROR",
                        "COrluneBaseSocket::HandleNetworkError on UDP socket socket state [eClosed] for "
                        "NetworkErrorCategory::eSend and ErrorCode::eNetworkUnreachable "
                        "[Network is unreachable]."),
              1u);
}

TEST(BaseSocket, ErrorWithoutSinkOnlyLogs) {
    CReportingSocket socket;
    auto sink = std::make_shared<COrluneTestSocketSink>();
    socket.AdviseListener(sink);
    sink.reset();
    socket.SetSocketState(static_cast<COrluneBaseSocket::SocketState>(17));
    COrluneLogCapture log;
    socket.HandleNetworkError(orlune::eBind, "UDP socket", orlune::eAddressInUse, "Address already in use");
    EXPECT_EQ(log.Count("ERROR",
                        "COrluneBaseSocket::HandleNetworkError on UDP socket socket state [Unknown] get "
                        "invalid events handler for NetworkErrorCategory::eBind and "
                        "ErrorCode::eAddressInUse [Address already in use]."),
              1u);
    EXPECT_EQ(log.Records().size(), 1u) << "reported nowhere else";
}

TEST(BaseSocket, EndOfAClosingSocketWithoutSinkLogsAtInfo) {
    CReportingSocket socket;
    socket.SetSocketState(COrluneBaseSocket::eClosing);
    COrluneLogCapture log;
    socket.HandleNetworkError(orlune::eReceiveCompletion, "TCP socket", orlune::eEOF, "End of file");
    EXPECT_EQ(log.Count("INFO",
                        "COrluneBaseSocket::HandleNetworkError on TCP socket socket state [eClosing] get "
                        "invalid events handler for NetworkErrorCategory::eReceiveCompletion and "
                        "ErrorCode::eEOF [End of file]."),
              1u);
    EXPECT_EQ(log.Records().size(), 1u);
}

TEST(BaseSocket, OnlyTheEndsOfAClosedSocketWithoutSinkLogAtInfo) {
    struct Case {
        orlune::NetworkErrorCategory category;
        orlune::ErrorCode code;
        const char* text;
        const char* severity;
    };
    // A connect still pending or sends still queued when the owner closed
    // the socket end with the close (a connect the system had not seen
    // answered is reset by it), and its last read with the peer's own
    // close; any other error is still a fault.
    const Case cases[] = {
        {orlune::eConnect, orlune::eOperationAborted,
         "NetworkErrorCategory::eConnect and ErrorCode::eOperationAborted [text].", "INFO"},
        {orlune::eConnect, orlune::eConnectionReset,
         "NetworkErrorCategory::eConnect and ErrorCode::eConnectionReset [text].", "INFO"},
        {orlune::eSend, orlune::eSuccess, "NetworkErrorCategory::eSend and ErrorCode::eSuccess [text].", "INFO"},
        {orlune::eReceiveCompletion, orlune::eEOF,
         "NetworkErrorCategory::eReceiveCompletion and ErrorCode::eEOF [text].", "INFO"},
        {orlune::eReceiveCompletion, orlune::eConnectionReset,
         "NetworkErrorCategory::eReceiveCompletion and ErrorCode::eConnectionReset [text].", "INFO"},
        {orlune::eReceive, orlune::eEOF, "NetworkErrorCategory::eReceive and ErrorCode::eEOF [text].", "INFO"},
        {orlune::eReceive, orlune::eMessageSize, "NetworkErrorCategory::eReceive and ErrorCode::eMessageSize [text].",
         "ERROR"},
        {orlune::eConnect, orlune::eConnectionRefused,
         "NetworkErrorCategory::eConnect and ErrorCode::eConnectionRefused [text].", "ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CReportingSocket socket;
        socket.SetSocketState(COrluneBaseSocket::eClosed);
        COrluneLogCapture log;
        socket.HandleNetworkError(c.category, "TCP socket", c.code, "text");
        EXPECT_EQ(log.Count(c.severity, std::string("COrluneBaseSocket::HandleNetworkError on TCP socket socket state "
                                                    "[eClosed] get invalid events handler for ") +
                                            c.text),
                  1u);
        EXPECT_EQ(log.Records().size(), 1u);
    }
}

}  // namespace
