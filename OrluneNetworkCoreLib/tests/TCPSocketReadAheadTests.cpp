// The TCP socket reads ahead of its framing and gathers small sends, while
// its sink sees the same completions, messages and send reports in the same
// order as with one read per chunk.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "OrluneAsioReadBuffer.h"
#include "OrluneAsioTCPSocket.h"
#include "OrluneMappedBytes.h"
#include "OrluneTestStorage.h"
#include "OrluneTestTcpConnection.h"

namespace {

using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

// Whether the pages from data on are still mapped into the process.
bool Mapped(const std::uint8_t* data, std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    return ::mincore(const_cast<std::uint8_t*>(data), size, resident.data()) == 0;
}

using TcpReadAhead = COrluneTcpSocketTest;

TEST_F(TcpReadAhead, AThousandSmallMessagesInOneWriteTakeAFewReadsAndArriveInOrder) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    constexpr std::size_t kCount = 1000;
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::size_t i = 0; i < kCount; ++i) {
        sent.push_back(OrluneFramedMessage(100, static_cast<std::uint8_t>(i)));
    }
    const std::uint64_t before = OrluneSocketReadCount(connection);
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat(sent)));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == kCount; }));

    EXPECT_EQ(connection.m_spSink->Messages(), sent);
    const std::uint64_t reads = OrluneSocketReadCount(connection) - before;
    RecordProperty("reads", static_cast<int>(reads));
    // 100,000 bytes: two filled 64 KiB reads when the kernel has them all,
    // and the first of them may be the read that was already waiting (and
    // counted) before the write; even pieces of one page each would stay far
    // below one read per message.
    EXPECT_GE(reads, 1u);
    EXPECT_LE(reads, 25u);
    // Header and body of every message are asked for, then the next header;
    // only a message cut by the end of a read is asked for once more.
    const std::size_t completions = connection.m_spSink->Count(Kind::eCompletion);
    EXPECT_GE(completions, kCount * 3 + 1);
    EXPECT_LE(completions, kCount * 3 + 1 + reads);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

TEST_F(TcpReadAhead, ALimitSizedMessageArrivesWholeBetweenSmallOnes) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    const auto before = OrluneFramedMessage(30, 1);
    const auto big = OrluneFramedMessage(2 * 1024 * 1024, 2);
    const auto after = OrluneFramedMessage(40, 3);
    // The small message first, so that the big one needs the read-ahead
    // space to grow while it arrives.
    ASSERT_TRUE(connection.m_upPeer->Write(before));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 1; }));
    ASSERT_TRUE(connection.m_upPeer->Write(OrluneConcat({big, after})));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountLocked(Kind::eData) == 3; }));
    const auto messages = connection.m_spSink->Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], before);
    EXPECT_TRUE(messages[1] == big);
    EXPECT_EQ(messages[2], after);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

// Each message is cut at one offset of its header; the first part ends a
// write of its own, the rest arrives together with the whole next message.
TEST_F(TcpReadAhead, AMessageSplitAtEveryOffsetOfItsHeaderArrivesOnce) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::uint32_t split = 1; split <= 11; ++split) {
        const auto message = OrluneFramedMessage(50, static_cast<std::uint8_t>(split));
        const auto follower = OrluneFramedMessage(20, static_cast<std::uint8_t>(100 + split));
        sent.push_back(message);
        sent.push_back(follower);
        const std::size_t delivered = sent.size();
        ASSERT_TRUE(connection.m_upPeer->Write({message.begin(), message.begin() + split}));
        ASSERT_TRUE(connection.m_spSink->WaitFor([&](const Sink& s) {
            return !s.m_vecEvents.empty() && s.m_vecEvents.back().m_eKind == Kind::eCompletion &&
                   s.m_vecEvents.back().m_nBytes == split;
        })) << "split "
            << split;
        std::vector<std::uint8_t> rest(message.begin() + split, message.end());
        rest.insert(rest.end(), follower.begin(), follower.end());
        ASSERT_TRUE(connection.m_upPeer->Write(rest));
        ASSERT_TRUE(connection.m_spSink->WaitFor([&](const Sink& s) {
            return s.CountLocked(Kind::eData) == delivered;
        })) << "split "
            << split;
    }
    EXPECT_EQ(connection.m_spSink->Messages(), sent);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

TEST_F(TcpReadAhead, SmallSendsAreGatheredYetEachIsReportedInOrder) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection));
    std::vector<std::shared_ptr<COrluneBaseStorage>> storages;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint8_t> all;
    // Sizes run through 0..299, some sit either side of the size up to which
    // storages are copied together, and a few are larger than a batch.
    constexpr std::size_t kCoalesce = COrluneAsioTCPSocket::kCoalesceBytes;
    for (std::size_t i = 0; i < 2400; ++i) {
        const std::size_t size = i % 97 == 0   ? COrluneAsioTCPSocket::kMaxGatherBytes + 1
                                 : i % 11 == 0 ? kCoalesce - 1 + i % 3
                                               : (i * 37) % 300;
        std::vector<std::uint8_t> bytes(size, static_cast<std::uint8_t>(i));
        all.insert(all.end(), bytes.begin(), bytes.end());
        sizes.push_back(static_cast<std::uint32_t>(size));
        storages.push_back(OrluneTestStorage(bytes));
    }
    for (const auto& storage : storages) {
        ASSERT_TRUE(connection.m_spSocket->Send(storage));
    }
    std::vector<std::uint8_t> received;
    ASSERT_TRUE(connection.m_upPeer->Read(all.size(), received));
    ASSERT_TRUE(
        connection.m_spSink->WaitFor([&](const Sink& s) { return s.CountLocked(Kind::eSent) == storages.size(); }));
    EXPECT_TRUE(received == all);
    std::vector<std::uint32_t> reported;
    for (const auto& event : connection.m_spSink->Events()) {
        if (event.m_eKind == Kind::eSent) {
            reported.push_back(event.m_nBytes);
        }
    }
    EXPECT_EQ(reported, sizes);
    EXPECT_EQ(connection.m_spSink->m_vecSentStorages, storages);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
}

TEST(AsioReadBuffer, TakesWhatWasReadInPiecesAndGrowsOnlyWhenEmpty) {
    COrluneAsioReadBuffer buffer(16, 64);
    EXPECT_EQ(buffer.FreeSize(), 16u);
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    std::copy(std::begin(bytes), std::end(bytes), buffer.FreeSpace());
    buffer.Commit(6);
    std::vector<std::uint8_t> message;
    EXPECT_EQ(buffer.TakeInto(message, 4), 4u);
    buffer.Reserve(40);
    EXPECT_EQ(buffer.Capacity(), 16u) << "never grows under unread bytes";
    EXPECT_EQ(buffer.TakeInto(message, 10), 2u);
    EXPECT_EQ(message, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(buffer.Available(), 0u);
    EXPECT_EQ(buffer.FreeSize(), 16u) << "an emptied buffer starts over";
    buffer.Reserve(40);
    EXPECT_EQ(buffer.Capacity(), 40u);
    buffer.Reserve(1000);
    EXPECT_EQ(buffer.Capacity(), 64u) << "the limit holds";
}

TEST(MappedBytes, GivesItsPagesBackWhenItGoesAndMovesOwnership) {
    constexpr std::size_t kSize = 3 * 4096 + 5;
    const std::uint8_t* first = nullptr;
    {
        COrluneMappedBytes bytes(kSize);
        ASSERT_NE(bytes.Data(), nullptr);
        std::fill(bytes.Data(), bytes.Data() + kSize, std::uint8_t{0xA5});
        first = bytes.Data();
        COrluneMappedBytes moved(std::move(bytes));
        EXPECT_EQ(bytes.Data(), nullptr);
        EXPECT_EQ(bytes.Size(), 0u);
        EXPECT_EQ(moved.Data(), first);
        EXPECT_EQ(moved.Data()[kSize - 1], 0xA5);
        COrluneMappedBytes replaced(4096);
        const std::uint8_t* second = replaced.Data();
        replaced = std::move(moved);
        EXPECT_FALSE(Mapped(second, 4096)) << "the replaced block is given back";
        EXPECT_TRUE(Mapped(first, kSize));
    }
    EXPECT_FALSE(Mapped(first, kSize)) << "the block is given back when it goes";
    EXPECT_EQ(COrluneMappedBytes(0).Data(), nullptr);
}

}  // namespace
