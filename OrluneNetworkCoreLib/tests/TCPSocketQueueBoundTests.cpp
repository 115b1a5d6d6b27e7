// The bound on what a TCP socket's queued sends may hold: a peer that stops
// reading fails the connection before it pins more memory than the owner
// allowed, while a slow peer that keeps up never does.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneLogCapture.h"
#include "OrluneMemStorage.h"
#include "OrluneTestStorage.h"
#include "OrluneTestTcpConnection.h"

namespace {

using namespace std::chrono_literals;
using Kind = COrluneTestFramingSink::Kind;
using Sink = COrluneTestFramingSink;

constexpr int kPeerReceiveBuffer = 4096;
constexpr std::uint64_t kQueueBound = 1024 * 1024;

struct QueuedStorage {
    // The memory each storage keeps and the bytes it sends.
    std::uint32_t m_nHeld;
    std::uint32_t m_nWritten;
};

// A storage of held bytes of memory, of which written are sent.
std::shared_ptr<COrluneBaseStorage> MakeQueuedStorage(const QueuedStorage& flood, std::uint8_t value) {
    auto storage = std::make_shared<COrluneMemStorage>();
    const std::vector<std::uint8_t> bytes(flood.m_nWritten, value);
    EXPECT_TRUE(storage->GrowBuffer(flood.m_nHeld));
    EXPECT_TRUE(storage->WriteBytes(bytes.data(), flood.m_nWritten));
    return storage;
}

class TcpQueueBound : public COrluneTcpSocketTest, public ::testing::WithParamInterface<QueuedStorage> {};
using TcpQueueBoundSenders = COrluneTcpSocketTest;

// A peer that never reads, with a small receive buffer, as a host that
// joined and stopped reading: the socket takes storages until the next one
// would pin more than the bound, then refuses it and every later one, and
// reports the failed send once.
TEST_P(TcpQueueBound, ASilentPeerFailsTheConnectionBeforeItPinsMoreThanTheBound) {
    const QueuedStorage flood = GetParam();
    COrluneLogCapture log;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 0, kPeerReceiveBuffer));
    ASSERT_TRUE(connection.m_spSocket->LimitQueuedBytes(kQueueBound));

    // Far more than the bound, counted by what the storages hold, after the
    // system's buffers on loopback (a few megabytes) have taken what they
    // send.
    const std::uint64_t most = 64 * kQueueBound / flood.m_nHeld + (8u << 20) / flood.m_nWritten;
    std::uint64_t accepted = 0;
    bool refused = false;
    for (std::uint64_t i = 0; i < most && !refused; ++i) {
        refused = !connection.m_spSocket->Send(MakeQueuedStorage(flood, static_cast<std::uint8_t>(i)));
        accepted += refused ? 0 : 1;
    }
    ASSERT_TRUE(refused) << accepted << " storages taken";
    // What the socket held as it refused, as it counted it (each storage by
    // the memory it keeps, and a few hundred bytes of its own): within the
    // bound, and so close to it that one more storage would pass it, however
    // fast the peer's system took what was written meanwhile.
    const std::uint64_t held = OrluneSocketHeldAtRefusal(connection);
    EXPECT_LE(held, kQueueBound);
    EXPECT_GT(held + flood.m_nHeld + 1024, kQueueBound);
    EXPECT_FALSE(connection.m_spSocket->Send(OrluneTestStorage({1})));

    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountErrorsLocked(orlune::eSend) >= 1; }));
    const auto errors = connection.m_spSink->Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().m_eCategory, orlune::eSend);
    EXPECT_EQ(errors.front().m_eCode, orlune::eNoBufferSpace);
    // The owner's close ends the stopped write without a second report.
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    EXPECT_EQ(connection.m_spSink->CountErrors(orlune::eSend), 1u);
    EXPECT_EQ(log.CountContaining("WARNING", "the connection fails."), 1u);
}

// Several threads sending at once into a peer that never reads: however
// many of them find the bound passed, and however often they try again
// after, the connection fails once, with one report and one line.
TEST_F(TcpQueueBoundSenders, ManySendersRefusedAtOnceAndAgainReportTheFailureOnce) {
    COrluneLogCapture log;
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 0, kPeerReceiveBuffer));
    ASSERT_TRUE(connection.m_spSocket->LimitQueuedBytes(kQueueBound));
    constexpr int kSenders = 4;
    // After its first refusal each sender tries this many more times.
    constexpr int kRetries = 50;
    const QueuedStorage piece{4096, 33};
    std::atomic<int> refusals{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        senders.emplace_back([&] {
            int refused = 0;
            // A bounded number of sends: far more than the bound and the
            // system's buffers take.
            for (int i = 0; i < 40000 && refused <= kRetries; ++i) {
                if (!connection.m_spSocket->Send(MakeQueuedStorage(piece, 1))) {
                    ++refused;
                }
            }
            refusals += refused;
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    ASSERT_EQ(refusals.load(), kSenders * (kRetries + 1));
    ASSERT_TRUE(connection.m_spSink->WaitFor([](const Sink& s) { return s.CountErrorsLocked(orlune::eSend) >= 1; }));
    ASSERT_TRUE(OrluneCloseAndSettle(connection));
    EXPECT_EQ(connection.m_spSink->CountErrors(orlune::eSend), 1u);
    EXPECT_EQ(log.CountContaining("WARNING", "the connection fails."), 1u);
}

INSTANTIATE_TEST_SUITE_P(Storages, TcpQueueBound,
                         ::testing::Values(QueuedStorage{4096, 33}, QueuedStorage{64 * 1024, 64 * 1024 - 16}),
                         [](const auto& info) {
                             return "Held" + std::to_string(info.param.m_nHeld) + "Sent" +
                                    std::to_string(info.param.m_nWritten);
                         });

using TcpQueueBoundReader = COrluneTcpSocketTest;

// A peer that reads slowly (a small receive buffer, one chunk at a time)
// but takes every burst before the next comes, as a student follows a
// lesson's pictures: bursts of three quarters of the bound, again and
// again, never fail it.
TEST_F(TcpQueueBoundReader, ASlowReaderThatKeepsUpIsNeverFailed) {
    auto& connection = Add();
    ASSERT_NO_FATAL_FAILURE(OrluneOpenTcpConnection(connection, 0, kPeerReceiveBuffer));
    ASSERT_TRUE(connection.m_spSocket->LimitQueuedBytes(kQueueBound));

    constexpr std::uint32_t kPiece = 48 * 1024;
    constexpr std::size_t kPiecesPerBurst = 16;
    constexpr std::size_t kBursts = 12;
    constexpr std::size_t kTotal = std::size_t{kPiece} * kPiecesPerBurst * kBursts;
    std::size_t received = 0;
    std::thread reader([&] {
        std::vector<std::uint8_t> bytes;
        while (received < kTotal) {
            bytes.clear();
            if (!connection.m_upPeer->ReadSome(bytes, 20s)) {
                break;
            }
            received += bytes.size();
        }
    });
    std::string failure;
    for (std::size_t burst = 0; burst < kBursts && failure.empty(); ++burst) {
        for (std::size_t i = 0; i < kPiecesPerBurst && failure.empty(); ++i) {
            if (!connection.m_spSocket->Send(MakeQueuedStorage(QueuedStorage{kPiece, kPiece}, 7))) {
                failure = "refused in burst " + std::to_string(burst) + " piece " + std::to_string(i);
            }
        }
        const std::size_t sent = (burst + 1) * kPiecesPerBurst;
        if (failure.empty() &&
            !connection.m_spSink->WaitFor([&](const Sink& s) { return s.CountLocked(Kind::eSent) == sent; }, 30s)) {
            failure = "burst " + std::to_string(burst) + " not written";
        }
    }
    if (!failure.empty()) {
        // The reader ends at the close.
        connection.m_spSocket->Close();
    }
    reader.join();
    ASSERT_EQ(failure, "");
    EXPECT_EQ(received, kTotal);
    EXPECT_EQ(connection.m_spSink->Count(Kind::eError), 0u);
    EXPECT_TRUE(connection.m_spSocket->IsOpen());
}

}  // namespace
