// How the TCP socket cuts the byte stream into messages, paced by its sink.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneAsioTCPSocket.h"
#include "OrluneLogCapture.h"
#include "OrluneTestTcpConnection.h"

namespace {

using namespace std::chrono_literals;
using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

// The largest message a connection frames.
constexpr std::uint32_t kBufferSize = 2 * 1024 * 1024;
const char* const kReadingStops =
    "COrluneAsioTCPSocket::Receive - no bytes requested for the next message; reading stops.";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Waits until the read trace ends with tail (a state the socket stays in
// while it waits for more bytes).
bool WaitTraceEnds(Sink& sink, const std::string& tail) {
    return sink.WaitFor([&](const Sink& s) { return EndsWith(OrluneReadTrace(s.m_vecEvents), tail); });
}

using TcpFraming = COrluneTcpSocketTest;

TEST_F(TcpFraming, AMessageArrivingOneByteAtATimeIsAskedForAfterEveryByteAndDeliveredOnce) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    const auto message = OrluneFramedMessage(20);
    std::string expected = "C0";
    for (std::size_t i = 0; i < message.size(); ++i) {
        ASSERT_TRUE(connection.m_upPeer->Write({message[i]}));
        expected += " C" + std::to_string(i + 1);
        if (i + 1 < message.size()) {
            // The next byte goes out only once this one was read on its own.
            ASSERT_TRUE(WaitTraceEnds(*connection.m_spSink, " C" + std::to_string(i + 1))) << "byte " << i;
        }
    }
    ASSERT_TRUE(WaitTraceEnds(*connection.m_spSink, "D20 C0"));
    EXPECT_EQ(OrluneReadTrace(connection.m_spSink->Events()), expected + " D20 C0");
    EXPECT_EQ(connection.m_spSink->Messages(), (std::vector<std::vector<std::uint8_t>>{message}));
}

TEST_F(TcpFraming, MessagesCoalescedInOneSegmentAreDeliveredOneAfterTheOther) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    const auto first = OrluneFramedMessage(11, 1);
    const auto second = OrluneFramedMessage(25, 2);
    const auto third = OrluneFramedMessage(40, 3);
    // While a delivery runs, nothing of the next message is asked for.
    auto inDelivery = std::make_shared<std::atomic<bool>>(false);
    connection.m_spSink->SetOnData([inDelivery](const auto&) {
        *inDelivery = true;
        std::this_thread::sleep_for(20ms);
        *inDelivery = false;
    });
    connection.m_spSink->SetAnswer([inDelivery](std::uint32_t bytes, const std::vector<std::uint8_t>& buffer) {
        EXPECT_FALSE(inDelivery->load()) << "asked during a delivery, at " << bytes;
        return Sink::FramingRule(bytes, buffer);
    });
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat({first, second, third})));

    ASSERT_TRUE(WaitTraceEnds(*connection.m_spSink, "D40 C0"));
    // Each chunk asks for exactly what the message still needs, so the
    // header and the body of every message are one chunk each.
    EXPECT_EQ(OrluneReadTrace(connection.m_spSink->Events()), "C0 C11 D11 C0 C11 C25 D25 C0 C11 C40 D40 C0");
    EXPECT_EQ(connection.m_spSink->Messages(), (std::vector<std::vector<std::uint8_t>>{first, second, third}));
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

TEST_F(TcpFraming, AHeaderSplitAtAnyOffsetIsJoinedBeforeTheBodyIsRead) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    std::string expected;
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::uint32_t split = 1; split <= 10; ++split) {
        const auto message = OrluneFramedMessage(30, static_cast<std::uint8_t>(split));
        sent.push_back(message);
        ASSERT_TRUE(connection.m_upPeer->Write({message.begin(), message.begin() + split}));
        ASSERT_TRUE(WaitTraceEnds(*connection.m_spSink, "C0 C" + std::to_string(split))) << "split " << split;
        ASSERT_TRUE(connection.m_upPeer->Write({message.begin() + split, message.end()}));
        ASSERT_TRUE(WaitTraceEnds(*connection.m_spSink, "D30 C0")) << "split " << split;
        ASSERT_EQ(connection.m_spSink->Count(Kind::eData), split);
        expected += "C0 C" + std::to_string(split) + " C11 C30 D30 ";
    }
    EXPECT_EQ(OrluneReadTrace(connection.m_spSink->Events()), expected + "C0");
    EXPECT_EQ(connection.m_spSink->Messages(), sent);
}

TEST_F(TcpFraming, AMessageFillingTheWholeBufferIsDeliveredWhole) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    const auto big = OrluneFramedMessage(kBufferSize, 9);
    const auto next = OrluneFramedMessage(20, 4);
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat({big, next})));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 2; }));
    const auto messages = connection.m_spSink->Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].size(), kBufferSize);
    EXPECT_TRUE(messages[0] == big);
    EXPECT_EQ(messages[1], next);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

// The stated size of a message decides whether it can be framed at all. One
// that cannot is reported once as a receive error, nothing of it is
// delivered, and no later byte is read: a cut or misaligned message would
// corrupt everything after it.
struct SizeCase {
    const char* m_szName;
    std::vector<std::uint8_t> m_vecMessage;
    bool m_bDelivered;
};

std::vector<std::uint8_t> WrongSignature() {
    auto bytes = OrluneFramedMessage(20);
    bytes[0] = 'X';
    return bytes;
}

TEST_F(TcpFraming, StatedSizesThatDoNotFitTheBufferStopReadingWithAMessageSizeError) {
    const SizeCase cases[] = {
        {"size 0", OrluneMessageStating(0, 0), false},
        {"size 5", OrluneMessageStating(5, 0), false},
        {"size 11", OrluneFramedMessage(11), true},
        {"size 2097152", OrluneFramedMessage(kBufferSize), true},
        {"size 3000000", OrluneMessageStating(3000000, 100), false},
        {"wrong signature", WrongSignature(), false},
    };
    const auto next = OrluneFramedMessage(20, 7);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        auto& connection = Add();
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
        ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat({entry.m_vecMessage, next})));
        auto& sink = *connection.m_spSink;
        if (entry.m_bDelivered) {
            ASSERT_TRUE(sink.WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 2; }));
            const auto messages = sink.Messages();
            EXPECT_TRUE(messages[0] == entry.m_vecMessage);
            EXPECT_EQ(messages[1], next);
            EXPECT_EQ(sink.Count(Kind::eError), 0u);
            continue;
        }
        ASSERT_TRUE(sink.WaitFor([](const Sink& s) { return s.CountLocked(Kind::eError) == 1; }));
        EXPECT_TRUE(connection.m_spSocket->IsOpen()) << "the owner decides about closing";
        ASSERT_TRUE(OrluneCloseAndSettle(connection));
        const auto events = sink.Events();
        std::vector<Sink::Event> errors;
        for (const auto& event : events) {
            if (event.m_eKind == Kind::eError) {
                errors.push_back(event);
            }
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].m_eCategory, orlune::eReceive);
        EXPECT_EQ(errors[0].m_eCode, orlune::eMessageSize);
        EXPECT_EQ(sink.Count(Kind::eData), 0u);
        EXPECT_EQ(OrluneReadTrace(events), "C0 C11") << "nothing is read past the header";
    }
}

// A sink that asks for nothing at the start of a message gives the read
// nothing to wait for; instead of delivering empty messages for ever the
// socket stops reading.
TEST_F(TcpFraming, ASinkAskingForNothingStopsTheReading) {
    struct ZeroCase {
        const char* m_szName;
        std::size_t m_nAnsweredMessages;  // messages framed before the sink answers 0
    };
    const ZeroCase cases[] = {{"at once", 0}, {"after one message", 1}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.m_szName);
        COrluneLogCapture log;
        auto& connection = Add();
        auto& sink = *connection.m_spSink;
        sink.SetAnswer(
            [&sink, limit = entry.m_nAnsweredMessages](std::uint32_t bytes, const std::vector<std::uint8_t>& buffer) {
                return sink.Count(Kind::eData) < limit ? Sink::FramingRule(bytes, buffer) : 0u;
            });
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
        ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat({OrluneFramedMessage(20, 1), OrluneFramedMessage(20, 2)})));
        const std::size_t completions = entry.m_nAnsweredMessages * 3 + 1;
        EXPECT_TRUE(sink.WaitFor([&](const Sink& s) { return s.CountLocked(Kind::eCompletion) >= completions; }));
        ASSERT_TRUE(OrluneWaitLogged(log, "INFO", kReadingStops));
        EXPECT_TRUE(connection.m_spSocket->IsOpen());
        ASSERT_TRUE(OrluneCloseAndSettle(connection));
        EXPECT_EQ(sink.Count(Kind::eData), entry.m_nAnsweredMessages);
        EXPECT_EQ(sink.Count(Kind::eCompletion), completions);
        EXPECT_EQ(sink.Count(Kind::eError), 0u);
        EXPECT_EQ(log.Count("INFO", kReadingStops), 1u);
    }
}

// The socket holds its sink across the messages of one read; a sink put in
// place from inside a delivery still takes the very next message, even one
// that arrived in the same read.
TEST_F(TcpFraming, ASinkAdvisedDuringADeliveryTakesTheNextMessageOfTheSameRead) {
    for (const bool views : {false, true}) {
        SCOPED_TRACE(views ? "views" : "copies");
        auto& connection = Add();
        auto next = std::make_shared<Sink>();
        connection.m_spSink->SetTakesViews(views);
        next->SetTakesViews(views);
        connection.m_spSink->SetOnData(
            [next](const std::shared_ptr<COrluneBaseSocket>& socket) { socket->AdviseListener(next); });
        ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
        const auto first = OrluneFramedMessage(20, 1);
        const auto second = OrluneFramedMessage(30, 2);
        const auto third = OrluneFramedMessage(40, 3);
        ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat({first, second, third})));
        ASSERT_TRUE(next->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 2; }));
        EXPECT_EQ(connection.m_spSink->Messages(), std::vector<std::vector<std::uint8_t>>{first});
        EXPECT_EQ(next->Messages(), (std::vector<std::vector<std::uint8_t>>{second, third}));
        ASSERT_TRUE(OrluneCloseAndSettle(connection));
    }
}

TEST_F(TcpFraming, ASinkThatIsGoneStopsTheReading) {
    COrluneLogCapture log;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eCompletion) == 1; }));
    std::weak_ptr<Sink> gone = connection.m_spSink;
    connection.m_spSink.reset();
    // The socket may still be inside its first call to the sink.
    ASSERT_TRUE(OrluneWaitUntil([&] { return gone.expired(); }));
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat({OrluneFramedMessage(20, 1), OrluneFramedMessage(20, 2)})));
    ASSERT_TRUE(OrluneWaitLogged(log, "INFO", kReadingStops));
    EXPECT_TRUE(connection.m_spSocket->IsOpen());
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    EXPECT_EQ(log.Count("INFO", kReadingStops), 1u);
}

}  // namespace
