// A sink that takes views has its messages framed where they lie in the
// socket's read buffer. However the bytes arrive, it sees the messages,
// completions and errors a sink that gets copies sees.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneAsioReadBuffer.h"
#include "OrluneAsioTCPSocket.h"
#include "OrluneTestTcpConnection.h"

namespace {

using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

class TcpViews : public COrluneTcpSocketTest {
protected:
    COrluneTestTcpConnection& Open() {
        auto& connection = Add();
        connection.m_spSink->SetTakesViews(true);
        OrluneOpenTcpConnection(connection);
        return connection;
    }
};

TEST_F(TcpViews, AThousandSmallMessagesInOneWriteTakeAFewReadsAndArriveInOrder) {
    auto& connection = Open();
    ASSERT_FALSE(HasFatalFailure());
    constexpr std::size_t kCount = 1000;
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::size_t i = 0; i < kCount; ++i) {
        sent.push_back(OrluneFramedMessage(100, static_cast<std::uint8_t>(i)));
    }
    const std::uint64_t before = OrluneSocketReadCount(connection);
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat(sent)));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == kCount; }));

    EXPECT_EQ(connection.m_spSink->Messages(), sent);
    // A read is counted as it starts: the one already waiting when the
    // bytes came was counted before them. The 110 KB need at least one more
    // read of the 64 KB read-ahead space; a busy machine may have them all
    // waiting in the kernel by then, and end with no further read started.
    const std::uint64_t reads = OrluneSocketReadCount(connection) - before;
    EXPECT_GE(reads, 1u);
    EXPECT_LE(reads, 25u);
    const std::size_t completions = connection.m_spSink->Count(Kind::eCompletion);
    EXPECT_GE(completions, kCount * 3 + 1);
    EXPECT_LE(completions, kCount * 3 + 1 + reads);
    EXPECT_EQ(connection.m_spSink->CountViews(), completions + kCount) << "every call came as a view";
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

// Pieces of every size, each read on its own, leave messages cut at every
// place in the buffer: a message that does not fit where it starts moves to
// the front, and one larger than the buffer makes it grow around the bytes
// already there, up to a message of the largest size.
TEST_F(TcpViews, MessagesCutAnywhereArriveWhole) {
    auto& connection = Open();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::vector<std::uint8_t>> sent;
    const std::uint32_t sizes[] = {100,  30000, 11,     65536, 200000, 40, 2 * 1024 * 1024,
                                   5000, 70000, 300000, 11,    65536,  12, 1000000};
    std::uint8_t seed = 1;
    for (const std::uint32_t size : sizes) {
        sent.push_back(OrluneFramedMessage(size, seed++));
    }
    const auto stream = OrluneConcat(sent);
    const std::size_t pieces[] = {1, 13, 4096, 40000, 65535, 3, 100000, 250000};
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < stream.size(); ++i) {
        const std::size_t count = std::min(pieces[i % std::size(pieces)], stream.size() - offset);
        const std::uint64_t before = OrluneSocketReadCount(connection);
        ASSERT_TRUE(connection.m_upPeer->Write({stream.begin() + offset, stream.begin() + offset + count}));
        offset += count;
        // The piece is taken before the next one is written, so that the
        // reads end where the pieces do.
        ASSERT_TRUE(
            OrluneWaitUntil([&] { return OrluneSocketReadCount(connection) > before; }, std::chrono::seconds(10)));
    }
    ASSERT_TRUE(connection.m_spSink->WaitFor(
        [&](const Sink& s) { return s.CountLocked(Kind::eData) == sent.size() || s.CountLocked(Kind::eError) != 0; }));
    const auto messages = connection.m_spSink->Messages();
    ASSERT_EQ(messages.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(messages[i] == sent[i]) << "message " << i << " of " << sent[i].size() << " bytes";
    }
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
    EXPECT_GT(connection.m_spSink->CountViews(), 0u);
}

TEST_F(TcpViews, AStatedSizeBeyondTheLimitStopsReadingWithAMessageSizeError) {
    auto& connection = Open();
    ASSERT_FALSE(HasFatalFailure());
    const auto first = OrluneFramedMessage(50, 1);
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat({first, OrluneMessageStating(2 * 1024 * 1024 + 1, 100)})));
    auto& sink = *connection.m_spSink;
    ASSERT_TRUE(sink.WaitFor([](const Sink& s) { return s.CountLocked(Kind::eError) == 1; }));
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    const auto errors = sink.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].m_eCategory, orlune::eReceive);
    EXPECT_EQ(errors[0].m_eCode, orlune::eMessageSize);
    EXPECT_EQ(sink.Messages(), std::vector<std::vector<std::uint8_t>>{first});
    EXPECT_EQ(OrluneReadTrace(sink.Events()), "C0 C11 C50 D50 C0 C11") << "nothing is read past the header";
}

TEST(AsioReadBufferInPlace, KeepsAMessageWholeAndMovesItOnlyWhenNeeded) {
    COrluneAsioReadBuffer buffer(16, 64);
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::copy(std::begin(bytes), std::end(bytes), buffer.FreeSpace());
    buffer.Commit(10);
    buffer.Consume(6);
    ASSERT_EQ(buffer.Available(), 4u);
    const std::uint8_t* where = buffer.Data();

    buffer.MakeRoom(8, 0);
    EXPECT_EQ(buffer.Data(), where) << "the message fits where it starts and the free space is large";
    EXPECT_EQ(buffer.FreeSize(), 6u);

    buffer.MakeRoom(12, 0);
    EXPECT_NE(buffer.Data(), where) << "a message that does not fit where it starts moves to the front";
    EXPECT_EQ(buffer.FreeSize(), 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + 4), (std::vector<std::uint8_t>{7, 8, 9, 10}));

    buffer.MakeRoom(100, 0);
    EXPECT_EQ(buffer.Capacity(), 100u) << "a whole message may pass the read-ahead limit";
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + 4), (std::vector<std::uint8_t>{7, 8, 9, 10}));
    buffer.MakeRoom(4, 1000);
    EXPECT_EQ(buffer.Capacity(), 100u) << "read-ahead never grows past the limit";

    buffer.Consume(4);
    EXPECT_EQ(buffer.Available(), 0u);
    EXPECT_EQ(buffer.FreeSize(), 100u) << "an emptied buffer starts over";

    COrluneAsioReadBuffer fresh(16, 64);
    fresh.MakeRoom(4, 40);
    EXPECT_EQ(fresh.Capacity(), 40u) << "read-ahead grows towards what is wanted";
}

}  // namespace
